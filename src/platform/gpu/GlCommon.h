#pragma once

// GL declarations for the layer's own .cpp files; never include from a public
// header.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <span>
#include <string>

#include "platform/gpu/GpuTypes.h"

namespace plat::gpu::gl {

struct FormatTriple {
  GLenum internalFormat = 0;
  GLenum format = 0;
  GLenum type = 0;
};

FormatTriple formatTriple(PixelFormat format);
// The GLSL image format qualifier ("rgba8", "r16f", ...).
const char* imageFormatQualifier(PixelFormat format);

GLuint compileShader(GLenum stage, const std::string& source, std::string& log);
GLuint linkProgram(const GLuint* shaders, int count, std::string& log);

}  // namespace plat::gpu::gl

#include "platform/gpu/ProgramInfo.h"

namespace plat::gpu::gl {

// `sources`: the program's shader texts, which say which storage blocks are
// read only (GL does not report it).
ProgramInfo reflectProgram(GLuint program, std::span<const std::string* const> sources);

}  // namespace plat::gpu::gl

namespace plat::gpu {

// "needs 32 bytes", "needs 20 to 32 bytes", "needs at least 16 bytes".
std::string describeNeed(const StorageBlock& block);

}  // namespace plat::gpu
