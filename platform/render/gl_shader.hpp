#pragma once
// Building GLSL programs, shared by the scene renderer and the UI painter.
// Needs a current OpenGL context.

#include <string>

namespace ts {

// What a window asks for: OpenGL ES 3.0 (WebGL 2) in the browser build,
// OpenGL 3.3 core elsewhere; `es` also picks the shaders' header.
struct GlContextRequest {
    bool es;
    int major, minor;
    const char* name;
};
#ifdef __EMSCRIPTEN__
inline constexpr GlContextRequest gl_context_request{true, 3, 0, "OpenGL ES 3.0"};
#else
inline constexpr GlContextRequest gl_context_request{false, 3, 3, "OpenGL 3.3 core"};
#endif

// "#version 330 core", or "#version 300 es" with default precisions.
std::string shader_header(bool gles);

// Compiles the two shader bodies under `shader_header(gles)` and links them.
// Returns the program, or 0 with the driver's log in `error`; a failed build
// leaves no shader or program behind.
unsigned build_gl_program(const char* vertex_body, const char* fragment_body, bool gles, std::string& error);

}  // namespace ts
