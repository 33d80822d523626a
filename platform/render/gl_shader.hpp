#pragma once
// Building GLSL programs, shared by the scene renderer and the UI painter.
// Needs a current OpenGL context.

#include <string>

namespace ts {

// "#version 330 core", or "#version 300 es" with default precisions.
std::string shader_header(bool gles);

// Compiles the two shader bodies under `shader_header(gles)` and links them.
// Returns the program, or 0 with the driver's log in `error`; a failed build
// leaves no shader or program behind.
unsigned build_gl_program(const char* vertex_body, const char* fragment_body, bool gles, std::string& error);

}  // namespace ts
