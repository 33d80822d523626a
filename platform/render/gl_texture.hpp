#pragma once
// Uploading pictures as textures, shared by the scene renderer and the UI
// painter. Needs a current OpenGL context.

#include <cstdint>
#include <vector>

namespace ts {

// The mip chain of an RGBA picture, halved level by level with a 2 x 2 box
// filter (a last odd row or column folds into its neighbour), down to 1 x 1.
// Level 0 is the picture itself, `pitch` bytes from one row to the next.
struct MipLevel {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};
std::vector<MipLevel> build_mip_chain(const std::uint8_t* rgba, int width, int height, int pitch);

// A new RGBA8 texture with its whole mip chain, bound to GL_TEXTURE_2D,
// filtered trilinear. The levels are made here rather than by
// glGenerateMipmap, which costs the software renderer a shader compile on
// first use, in the middle of the first frame.
unsigned upload_mipmapped_texture(const std::uint8_t* rgba, int width, int height, int pitch);

}  // namespace ts
