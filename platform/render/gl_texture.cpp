/*
 * Prepares a tightly packed mip chain in memory and hands it to OpenGL level by level. The chain
 * builder makes no GL calls; the upload relies on its sizes being halved and clamped at 1, which
 * is what a complete mipmapped texture needs. Input that yields no levels ends the upload before a
 * texture name is created.
 */
#include "platform/render/gl_texture.hpp"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

namespace ts {

std::vector<MipLevel> build_mip_chain(const std::uint8_t* rgba, int width, int height, int pitch) {
    std::vector<MipLevel> levels;
    // A null picture or an empty size gives an empty chain, which the upload turns into 0.
    if (!rgba || width <= 0 || height <= 0) return levels;
    MipLevel base;
    base.width = width;
    base.height = height;
    base.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // Copied row by row because `pitch` may exceed width * 4; the padding is left behind.
    for (int y = 0; y < height; ++y)
        std::memcpy(base.rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4,
                    rgba + static_cast<size_t>(y) * static_cast<size_t>(pitch), static_cast<size_t>(width) * 4);
    levels.push_back(std::move(base));
    while (levels.back().width > 1 || levels.back().height > 1) {
        // This reference holds until the push_back below, which may move the levels, so it is
        // taken anew each round.
        const MipLevel& src = levels.back();
        MipLevel dst;
        // Halving rounds down but stops at 1: 5 x 3 becomes 2 x 1, then 1 x 1.
        dst.width = std::max(1, src.width / 2);
        dst.height = std::max(1, src.height / 2);
        dst.rgba.resize(static_cast<size_t>(dst.width) * static_cast<size_t>(dst.height) * 4);
        for (int y = 0; y < dst.height; ++y)
            for (int x = 0; x < dst.width; ++x) {
                // The texels this one covers: two by two, three where a last odd row or column folds in.
                const int x0 = x * 2, y0 = y * 2;
                // From width 5 to 2, x = 0 averages columns 0 and 1, while x = 1 takes 2, 3 and 4.
                const int x1 = (x == dst.width - 1) ? src.width : std::min(x0 + 2, src.width);
                const int y1 = (y == dst.height - 1) ? src.height : std::min(y0 + 2, src.height);
                for (int c = 0; c < 4; ++c) {
                    unsigned sum = 0, n = 0;
                    for (int sy = y0; sy < y1; ++sy)
                        for (int sx = x0; sx < x1; ++sx, ++n)
                            sum += src.rgba[(static_cast<size_t>(sy) * static_cast<size_t>(src.width) + static_cast<size_t>(sx)) * 4 +
                                            static_cast<size_t>(c)];
                    // Adding n / 2 rounds to nearest: a sum of 10 over 4 texels gives 3, not 2.
                    dst.rgba[(static_cast<size_t>(y) * static_cast<size_t>(dst.width) + static_cast<size_t>(x)) * 4 +
                             static_cast<size_t>(c)] = static_cast<std::uint8_t>((sum + n / 2) / n);
                }
            }
        levels.push_back(std::move(dst));
    }
    return levels;
}

unsigned upload_mipmapped_texture(const std::uint8_t* rgba, int width, int height, int pitch) {
    const std::vector<MipLevel> levels = build_mip_chain(rgba, width, height, pitch);
    if (levels.empty()) return 0;
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (size_t i = 0; i < levels.size(); ++i)
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA8, levels[i].width, levels[i].height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, levels[i].rgba.data());
    // Puts back OpenGL's default of 4, not whatever value was set before the call.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The highest level index, one less than the count: a 5 x 3 picture has three levels, so 2.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()) - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return tex;
}

}  // namespace ts
