#pragma once

// The GPU layer: a small Metal-like API over OpenGL 4.5 core (EGL).
//
// What it promises
// - One Device, one CommandQueue. Command buffers may be recorded on any
//   thread (one thread per command buffer at a time). commit() hands a buffer to
//   the one GPU thread, which owns the GL context and executes buffers strictly
//   in commit order. Completion handlers run after the buffer's work finished on
//   the GPU, on the layer's completion thread (never synchronously inside
//   commit, never on the caller's thread), in commit order. waitUntilCompleted()
//   returns once the handlers of that buffer have run.
// - Resources (textures, buffers, samplers, pipelines) can be made and released
//   on any thread. Texture::replaceRegion and Texture::getBytes take effect after
//   all work committed before the call, as if the CPU waited for the queue.
// - Coordinates: memory row 0 is the top of an image; texture coordinate v = 0
//   samples row 0; clip-space y = +1 renders into row 0. Viewports and scissor
//   rectangles are in pixels from the top-left. Only WindowSurface::present
//   flips (the window's row 0 is at its bottom in GL terms).
// - Pixel formats, usage bits, blend factors and operations, colour write mask
//   bits and primitive types keep the numbers of the platform they model, so
//   stored values keep their meaning.
//
// Shader binding convention (GLSL 4.50; see ShaderLibrary.h for the file format)
// - Render stage buffers (setVertexBuffer/Bytes index i, setFragmentBuffer/Bytes
//   index i) are std430 shader storage blocks at binding i for the vertex stage
//   and 16 + i for the fragment stage (i < 16). Vertex shaders read their
//   vertices by gl_VertexID and gl_InstanceID from those blocks.
// - Compute buffers at index i are storage blocks at binding i (i < 31).
// - Fragment texture i (i < 31) is `layout(binding = i) uniform sampler2D`; it is
//   sampled with the sampler set at fragment sampler index i when one is set,
//   else with the one at index 0, else nearest/clamp-to-edge.
// - Compute texture i is both `layout(binding = i) uniform sampler2D` and, for
//   textures with ShaderWrite usage, `layout(binding = i, <format>) uniform
//   image2D` (rgba8, r8, r16f, rgba16f, rgba32f, r32f).
// - A fragment shader reads its own pixel of the current render target with
//   vorandelTargetPixel() (texture unit 31, declared by the layer); the layer
//   orders such reads after the previous draw's writes.
// - Vertex shaders may write gl_PointSize for point lists; gl_PointCoord has
//   (0, 0) at the sprite's top-left.
//
// What it leaves to callers
// - Synchronising CPU writes into buffer contents with GPU work that still
//   reads them (as on the modelled platform: use semaphores or waits).
// - One colour attachment per render pass; no depth, stencil, mipmaps or MSAA.
// - Misuse (wrong binding index, encoder used after endEncoding, a buffer whose
//   size differs from the program's block, target format differing from the
//   pipeline's) is reported through the validation handler with its
//   ValidationCode, and the offending command is dropped. A pipeline that
//   fails to build is reported (PipelineBuildFailed) as well as answered null.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace plat::gpu {

enum class PixelFormat : uint32_t {
  Invalid = 0,
  R8Unorm = 10,
  R16Float = 25,
  R32Float = 55,
  RGBA8Unorm = 70,
  BGRA8Unorm = 80,
  RGBA16Float = 115,
  RGBA32Float = 125,
};

// Bytes of one pixel; 0 for Invalid.
size_t bytesPerPixel(PixelFormat format);
const char* pixelFormatName(PixelFormat format);

namespace TextureUsage {
constexpr uint32_t Unknown = 0;
constexpr uint32_t ShaderRead = 1;
constexpr uint32_t ShaderWrite = 2;
constexpr uint32_t RenderTarget = 4;
}  // namespace TextureUsage

// Colour write mask bits as the modelled platform numbers them.
namespace ColorWriteMask {
constexpr uint32_t None = 0;
constexpr uint32_t Alpha = 1;
constexpr uint32_t Blue = 2;
constexpr uint32_t Green = 4;
constexpr uint32_t Red = 8;
constexpr uint32_t All = 15;
}  // namespace ColorWriteMask

enum class BlendFactor : uint32_t {
  Zero = 0,
  One = 1,
  SourceColor = 2,
  OneMinusSourceColor = 3,
  SourceAlpha = 4,
  OneMinusSourceAlpha = 5,
  DestinationColor = 6,
  OneMinusDestinationColor = 7,
  DestinationAlpha = 8,
  OneMinusDestinationAlpha = 9,
  SourceAlphaSaturated = 10,
  BlendColor = 11,
  OneMinusBlendColor = 12,
  BlendAlpha = 13,
  OneMinusBlendAlpha = 14,
};

enum class BlendOperation : uint32_t { Add = 0, Subtract = 1, ReverseSubtract = 2, Min = 3, Max = 4 };

enum class PrimitiveType : uint32_t { Point = 0, Line = 1, LineStrip = 2, Triangle = 3, TriangleStrip = 4 };

enum class LoadAction : uint32_t { DontCare = 0, Load = 1, Clear = 2 };

enum class SamplerFilter : uint32_t { Nearest = 0, Linear = 1 };

enum class SamplerAddressMode : uint32_t { ClampToEdge = 0, Repeat = 2, ClampToZero = 4 };

enum class FunctionType : uint32_t { Vertex = 1, Fragment = 2, Kernel = 3 };

struct ClearColor {
  double red = 0.0;
  double green = 0.0;
  double blue = 0.0;
  double alpha = 1.0;
};

struct Origin {
  uint32_t x = 0;
  uint32_t y = 0;
};

struct Size2D {
  uint32_t width = 0;
  uint32_t height = 0;
};

// A pixel rectangle, origin at the top-left.
struct Region {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

using ScissorRect = Region;

struct Viewport {
  double originX = 0.0;
  double originY = 0.0;
  double width = 0.0;
  double height = 0.0;
};

struct Size3D {
  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t depth = 1;
};

struct TextureDescriptor {
  PixelFormat pixelFormat = PixelFormat::RGBA8Unorm;
  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t usage = TextureUsage::ShaderRead | TextureUsage::RenderTarget;
  // Keeps a CPU copy in step with the texture (shared-memory images).
  bool cpuShared = false;
  std::string label;
};

struct SamplerDescriptor {
  SamplerFilter minFilter = SamplerFilter::Nearest;
  SamplerFilter magFilter = SamplerFilter::Nearest;
  SamplerAddressMode sAddressMode = SamplerAddressMode::ClampToEdge;
  SamplerAddressMode tAddressMode = SamplerAddressMode::ClampToEdge;
  std::string label;
};

// The largest values the device supports; ask, do not assume.
struct Limits {
  uint32_t maxTextureSize = 0;
  uint32_t maxFragmentTextures = 0;
  uint32_t maxRenderBuffers = 0;
  uint32_t maxComputeBuffers = 0;
  uint32_t maxPointSize = 0;
  uint32_t maxThreadsPerThreadgroup = 0;
  // Bytes one storage block (a compute or render buffer binding) may span.
  uint64_t maxStorageBufferBlockSize = 0;
};

struct PixelFormatInfo {
  bool sampled = false;
  bool renderable = false;
  bool blendable = false;
  bool shaderWritable = false;
  size_t bytesPerPixel = 0;
};

constexpr uint32_t kMaxFragmentTextures = 31;
constexpr uint32_t kTargetReadTextureUnit = 31;
constexpr uint32_t kMaxRenderStageBuffers = 16;
constexpr uint32_t kFragmentBufferBindingBase = 16;
constexpr uint32_t kMaxComputeBuffers = 31;

// Every validation failure carries one of these codes beside its message, so
// that callers and tests tell failures apart without reading prose.
#define VORANDEL_GPU_VALIDATION_CODES(X)                                                 \
  X(UseAfterCommit)      /* recording on a command buffer that was committed */          \
  X(UseAfterEndEncoding) /* a call on an encoder after endEncoding */                    \
  X(EncoderStillOpen)    /* another encoder open, or commit with one open */             \
  X(CommittedTwice)                                                                      \
  X(MissingAttachment)   /* a render pass without a colour attachment texture */         \
  X(MissingTextureUsage) /* a texture used in a way its usage bits do not allow */       \
  X(NullPipeline)        /* setting a null pipeline state */                             \
  X(NoPipeline)          /* a draw or dispatch without a pipeline state */               \
  X(PipelineBuildFailed) /* a pipeline whose functions did not compile or link */        \
  X(PipelineUnavailable) /* a pass used a pipeline that failed to build */               \
  X(PixelFormatMismatch) /* pipeline and target formats differ */                        \
  X(UnsupportedPixelFormat)                                                              \
  X(TextureSizeOutOfRange) /* a side of zero or beyond the device's limit */             \
  X(TextureSizeMismatch)   /* textures that must match in size do not */                 \
  X(AliasedTextures)       /* one texture as both source and destination */              \
  X(IndexOutOfRange)       /* a binding index beyond the stage's slots */                \
  X(BadBuffer)             /* a null or zero-length buffer, or an offset past its end */ \
  X(TextureNotBound)       /* the program samples or writes a unit with no texture */    \
  X(TextureNotInPipeline)  /* a texture bound at a unit the program lacks */             \
  X(BufferNotBound)        /* the program reads a block with no buffer bound */          \
  X(BufferSizeMismatch)    /* a bound buffer's size differs from the program's block */  \
  X(ThreadgroupMismatch)   /* dispatch size differs from the kernel's declared group */  \
  X(ScissorOutOfBounds)                                                                  \
  X(MissingArgument) /* a kernel called without a required texture or buffer */

enum class ValidationCode : uint32_t {
#define VORANDEL_GPU_VALIDATION_ENUM(name) name,
  VORANDEL_GPU_VALIDATION_CODES(VORANDEL_GPU_VALIDATION_ENUM)
#undef VORANDEL_GPU_VALIDATION_ENUM
};

const char* validationCodeName(ValidationCode code);

// Misuse reports go here; the default logs and, while validation is on,
// aborts so that a test cannot pass by drawing nothing.
// Validation is on in debug builds, when VORANDEL_GPU_VALIDATION=1, and in
// tests; the checks run either way, only the abort depends on it.
using ValidationHandler = std::function<void(ValidationCode code, std::string_view message)>;
void setValidationHandler(ValidationHandler handler);
void setValidationEnabled(bool enabled);
bool validationEnabled();
void reportValidationError(ValidationCode code, std::string_view message);

}  // namespace plat::gpu
