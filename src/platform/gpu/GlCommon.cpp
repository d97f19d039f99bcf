/*
 * Maps pixel formats to their OpenGL and GLSL equivalents, compiles and links shaders, and
 * inspects a linked program to find which texture units, image units and storage blocks it uses.
 * Building answers 0 on failure and leaves the driver's text in `log` either way. reflectProgram
 * walks the active uniforms, then the storage blocks, measuring each block from its members and
 * searching the GLSL text for `readonly`; describeNeed puts the measured sizes into words. Apart
 * from the format tables and describeNeed, the code calls GL and needs a context current on the
 * calling thread.
 */
#include "platform/gpu/GlCommon.h"

#include <algorithm>
#include <regex>
#include <vector>

namespace plat::gpu::gl {

FormatTriple formatTriple(PixelFormat format) {
  switch (format) {
    case PixelFormat::R8Unorm:
      return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
    case PixelFormat::R16Float:
      return {GL_R16F, GL_RED, GL_HALF_FLOAT};
    case PixelFormat::R32Float:
      return {GL_R32F, GL_RED, GL_FLOAT};
    case PixelFormat::RGBA8Unorm:
      return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case PixelFormat::BGRA8Unorm:
      // Stored as RGBA8 like the format above; only the transfer order differs, so GL swaps red
      // and blue on upload and readback.
      return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
    case PixelFormat::RGBA16Float:
      return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
    case PixelFormat::RGBA32Float:
      return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
    case PixelFormat::Invalid:
      break;
  }
  // Invalid, or a number that names no enumerator, gives three zeros.
  return {};
}

const char* imageFormatQualifier(PixelFormat format) {
  switch (format) {
    case PixelFormat::R8Unorm:
      return "r8";
    case PixelFormat::R16Float:
      return "r16f";
    case PixelFormat::R32Float:
      return "r32f";
    // Both have GL_RGBA8 storage, and the qualifier must agree with the storage, not with the
    // order of the CPU's bytes.
    case PixelFormat::RGBA8Unorm:
    case PixelFormat::BGRA8Unorm:
      return "rgba8";
    case PixelFormat::RGBA16Float:
      return "rgba16f";
    case PixelFormat::RGBA32Float:
      return "rgba32f";
    case PixelFormat::Invalid:
      break;
  }
  return "";
}

namespace {

using GetInteger = void (*)(GLuint, GLenum, GLint*);
using GetInfoLog = void (*)(GLuint, GLsizei, GLsizei*, GLchar*);

// A shader's or program's info log; empty when there is none.
std::string infoLog(GLuint object, GetInteger getInteger, GetInfoLog getLog) {
  GLint length = 0;
  getInteger(object, GL_INFO_LOG_LENGTH, &length);
  // The reported length counts the terminating null, so 1 means an empty text.
  if (length <= 1) return {};
  std::vector<char> text(size_t(length) + 1, '\0');
  getLog(object, length, nullptr, text.data());
  return text.data();
}

}  // namespace

// The compiler's text is kept on success too: warnings are worth seeing.
GLuint compileShader(GLenum stage, const std::string& source, std::string& log) {
  GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  // With null lengths GL reads the text up to its null terminator.
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  // Replaces what `log` held, so successive calls with one string keep only the last text.
  log = infoLog(shader, glGetShaderiv, glGetShaderInfoLog);
  if (ok) return shader;
  glDeleteShader(shader);
  return 0;
}

// Returns the program, or 0 if linking failed. The shaders stay the caller's to delete in both
// cases.
GLuint linkProgram(const GLuint* shaders, int count, std::string& log) {
  GLuint program = glCreateProgram();
  for (int i = 0; i < count; ++i) glAttachShader(program, shaders[i]);
  glLinkProgram(program);
  // A linked program no longer needs its shaders; while attached, a deleted shader would live on
  // as long as the program.
  for (int i = 0; i < count; ++i) glDetachShader(program, shaders[i]);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  log = infoLog(program, glGetProgramiv, glGetProgramInfoLog);
  if (ok) return program;
  glDeleteProgram(program);
  return 0;
}

}  // namespace plat::gpu::gl

namespace plat::gpu::gl {

namespace {

// Bytes the member itself fills, without alignment padding: a vec3 counts 12 although std430
// aligns it to 16. The default covers the 4-byte scalars.
size_t scalarBytes(GLenum type) {
  switch (type) {
    case GL_FLOAT_VEC2:
    case GL_INT_VEC2:
    case GL_UNSIGNED_INT_VEC2:
      return 8;
    case GL_FLOAT_VEC3:
    case GL_INT_VEC3:
    case GL_UNSIGNED_INT_VEC3:
      return 12;
    case GL_FLOAT_VEC4:
    case GL_INT_VEC4:
    case GL_UNSIGNED_INT_VEC4:
      return 16;
    default:
      return 4;
  }
}

// The bytes a block's members reach, not counting unsized arrays (drivers
// round the block's own size up), and whether one of them is unsized.
StorageBlock describeBlock(GLuint program, GLuint block, GLint variableCount) {
  std::vector<GLint> variables(size_t(std::max(variableCount, 0)));
  const GLenum which = GL_ACTIVE_VARIABLES;
  // Yields the indices of the block's members in the GL_BUFFER_VARIABLE interface, which the loop
  // then queries one by one.
  glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, block, 1, &which, variableCount, nullptr,
                         variables.data());
  StorageBlock description;
  size_t end = 0;
  for (GLint variable : variables) {
    const GLenum properties[7] = {GL_OFFSET,
                                  GL_TYPE,
                                  GL_ARRAY_SIZE,
                                  GL_ARRAY_STRIDE,
                                  GL_MATRIX_STRIDE,
                                  GL_TOP_LEVEL_ARRAY_SIZE,
                                  GL_TOP_LEVEL_ARRAY_STRIDE};
    GLint v[7] = {};
    glGetProgramResourceiv(program, GL_BUFFER_VARIABLE, GLuint(variable), 7, properties, 7, nullptr, v);
    // GL reports an unsized array as size 0: in v[2] when its elements are plain values, in v[5]
    // when they are structs. Only the offset counts then, so a uint followed by `float data[]`
    // gives 4.
    if (v[5] == 0 || v[2] == 0) {
      description.runtimeSized = true;
      end = std::max(end, size_t(v[0]));
      continue;
    }
    const GLenum type = GLenum(v[1]);
    // Used only when the matrix stride is non-zero, that is, for matrices: a mat3 with stride 16
    // takes 3 * 16 = 48 bytes.
    const size_t columns = type == GL_FLOAT_MAT2 ? 2 : type == GL_FLOAT_MAT3 ? 3 : 4;
    size_t bytes = v[4] > 0 ? size_t(v[4]) * columns : scalarBytes(type);
    // Every element but the last takes a full stride, and the last only its own bytes: `vec3 a[4]`
    // with stride 16 reaches 12 + 16 * 3 = 60.
    if (v[2] > 1) bytes += size_t(v[3]) * size_t(v[2] - 1);
    // The same for an enclosing array of structs, where GL lists only the first element's members.
    // For `struct { vec2 p; float w; } s[3]` with stride 16, w sits at 8 and reaches 8 + 4 + 16 *
    // 2 = 44.
    if (v[5] > 1) bytes += size_t(v[6]) * size_t(v[5] - 1);
    end = std::max(end, size_t(v[0]) + bytes);
  }
  const GLenum dataSize = GL_BUFFER_DATA_SIZE;
  GLint padded = 0;
  glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, block, 1, &dataSize, 1, nullptr, &padded);
  description.size = end;
  // Never below `size`, whatever the driver answers; describeNeed relies on that order.
  description.paddedSize = std::max(end, size_t(std::max(padded, 0)));
  return description;
}

std::string blockName(GLuint program, GLuint block) {
  const GLenum property = GL_NAME_LENGTH;
  GLint length = 0;
  glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, block, 1, &property, 1, nullptr, &length);
  // GL_NAME_LENGTH includes the terminating null but `written` does not, so a five-letter name
  // gets 6 characters here and is cut to 5 below.
  std::string name(size_t(std::max(length, 1)), '\0');
  GLsizei written = 0;
  glGetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, block, GLsizei(name.size()), &written,
                           name.data());
  name.resize(size_t(std::max(written, 0)));
  return name;
}

// Whether every declaration of the block `name` in `sources` says readonly
// among the qualifiers after its layout.
bool declaredReadOnly(std::span<const std::string* const> sources, const std::string& name) {
  // An empty name would make the pattern match on the word `buffer` alone.
  if (name.empty()) return false;
  const std::regex declaration("\\bbuffer\\s+" + name + "\\b");
  const std::regex readonly("\\breadonly\\b");
  bool declared = false;
  for (const std::string* source : sources) {
    for (auto match = std::sregex_iterator(source->begin(), source->end(), declaration);
         match != std::sregex_iterator(); ++match) {
      const auto at = size_t(match->position());
      // Searches back from `buffer` to the end of the previous declaration or of the layout. In
      // `layout(std430, binding = 0) readonly buffer In` it stops at the `)`, leaving ` readonly `
      // to be tested.
      const size_t before = source->find_last_of(";{})", at);
      const size_t start = before == std::string::npos ? 0 : before + 1;
      const auto qualifiers = source->substr(start, at - start);
      // One declaration without the qualifier, in whichever stage, makes the block count as
      // writable.
      if (!std::regex_search(qualifiers, readonly)) return false;
      declared = true;
    }
  }
  // A block not found in the texts is reported as not read only.
  return declared;
}

}  // namespace

ProgramInfo reflectProgram(GLuint program, std::span<const std::string* const> sources) {
  ProgramInfo info;
  info.program = program;
  GLint uniforms = 0;
  glGetProgramInterfaceiv(program, GL_UNIFORM, GL_ACTIVE_RESOURCES, &uniforms);
  for (GLint i = 0; i < uniforms; ++i) {
    const GLenum properties[3] = {GL_TYPE, GL_LOCATION, GL_ARRAY_SIZE};
    GLint values[3] = {0, -1, 1};
    glGetProgramResourceiv(program, GL_UNIFORM, GLuint(i), 3, properties, 3, nullptr, values);
    // Members of uniform blocks have no location and cannot be samplers or images.
    if (values[1] < 0) continue;
    const GLenum type = GLenum(values[0]);
    const bool sampler = type == GL_SAMPLER_2D || type == GL_SAMPLER_2D_ARRAY;
    if (!sampler && type != GL_IMAGE_2D) continue;
    // Arrays of samplers take one unit per element.
    for (GLint element = 0; element < std::max(values[2], 1); ++element) {
      GLint unit = 0;
      // A sampler's or image's value is its unit, and array elements have consecutive locations:
      // three elements at location 4 are read from 4, 5 and 6.
      glGetUniformiv(program, values[1] + element, &unit);
      if (!sampler) {
        info.imageUnits.insert(uint32_t(unit));
      } else if (uint32_t(unit) == kTargetReadTextureUnit) {
        // This unit lies just past those open to callers, so it is flagged here and kept out of
        // textureUnits.
        info.readsTarget = true;
      } else {
        info.textureUnits.insert(uint32_t(unit));
      }
    }
  }
  GLint blocks = 0;
  glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &blocks);
  for (GLint i = 0; i < blocks; ++i) {
    const GLenum properties[2] = {GL_BUFFER_BINDING, GL_NUM_ACTIVE_VARIABLES};
    GLint values[2] = {0, 0};
    glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, GLuint(i), 2, properties, 2, nullptr, values);
    StorageBlock block = describeBlock(program, GLuint(i), values[1]);
    block.readOnly = declaredReadOnly(sources, blockName(program, GLuint(i)));
    // Keyed by binding point, not by the block's index in the program; a later block on the same
    // binding replaces the earlier one.
    info.storageBlocks[uint32_t(values[0])] = block;
  }
  return info;
}

}  // namespace plat::gpu::gl

namespace plat::gpu {

// The runtime-sized case comes first because its size is only a lower bound. Otherwise a range
// appears when the driver rounds up: a vec4 and a float reach 20 bytes, and a driver reporting 32
// gives "needs 20 to 32 bytes".
std::string describeNeed(const StorageBlock& block) {
  if (block.runtimeSized) return "needs at least " + std::to_string(block.size) + " bytes";
  if (block.paddedSize == block.size) return "needs " + std::to_string(block.size) + " bytes";
  return "needs " + std::to_string(block.size) + " to " + std::to_string(block.paddedSize) + " bytes";
}

}  // namespace plat::gpu
