/*
 * Builds a GLSL program from two source bodies. One header, chosen by dialect, goes in front of
 * both bodies; each is compiled on its own and the pair is then linked. A step that fails writes
 * `error`, releases what exists by then and returns 0, so later steps work with valid objects
 * alone. On success `error` keeps whatever it held before.
 */
#include "platform/render/gl_shader.hpp"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <vector>

namespace ts {

namespace {

std::string info_log(GLuint object, bool program) {
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // An object without a log reports length 0; one zeroed byte still makes a terminated, empty
    // string.
    std::vector<char> text(static_cast<size_t>(std::max(length, 1)), '\0');
    if (program)
        glGetProgramInfoLog(object, static_cast<GLsizei>(text.size()), nullptr, text.data());
    else
        glGetShaderInfoLog(object, static_cast<GLsizei>(text.size()), nullptr, text.data());
    return text.data();
}

GLuint compile(GLenum kind, const std::string& source, std::string& error) {
    GLuint s = glCreateShader(kind);
    if (!s) {
        error = "cannot create a shader";
        return 0;
    }
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    // Compiling returns nothing itself, so the outcome has to be asked for.
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader does not compile: " +
                info_log(s, false);
        // The log was read above because it disappears with the shader.
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

std::string shader_header(bool gles) {
    if (gles) return "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n";
    return "#version 330 core\n";
}

unsigned build_gl_program(const char* vertex_body, const char* fragment_body, bool gles, std::string& error) {
    // GLSL wants #version ahead of other code, so the header goes first and the bodies must not
    // carry a #version line.
    const std::string header = shader_header(gles);
    const GLuint v = compile(GL_VERTEX_SHADER, header + vertex_body, error);
    if (!v) return 0;
    const GLuint f = compile(GL_FRAGMENT_SHADER, header + fragment_body, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    if (!p) {
        glDeleteShader(v);
        glDeleteShader(f);
        error = "cannot create a program";
        return 0;
    }
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // The program keeps what it needs; the shaders go once it is linked.
    glDetachShader(p, v);
    glDetachShader(p, f);
    // Deleting a shader that is still attached would only mark it, hence the detaching first.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        error = "shaders do not link: " + info_log(p, true);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace ts
