/*
 * Creates the process-wide device and makes the GPU objects from it. systemDefault() builds one
 * worker on first use, and the objects made here share that worker, which runs their GL calls. The
 * factory methods check their arguments first, then build, and return null after a report or log
 * entry when either step fails; newSamplerState() alone passes its descriptor straight on. Display
 * settings must come through configureDisplay() before the first systemDefault() call.
 */
#include "platform/gpu/Device.h"

#include <cstdlib>
#include <mutex>

#include "platform/foundation/Log.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/ComputePipelineState.h"
#include "platform/gpu/Function.h"
#include "platform/gpu/GlCommon.h"
#include "platform/gpu/GpuWorker.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/RenderPipelineState.h"
#include "platform/gpu/SamplerState.h"
#include "platform/gpu/ShaderLibrary.h"
#include "platform/gpu/Texture.h"

namespace plat::gpu {

namespace {

// Guards gConnection and gDeviceMade, so a display is either set before the device is made or
// refused.
std::mutex gDeviceMutex;
DisplayConnection gConnection;
bool gDeviceMade = false;

// Values other than 1 and 2 give Surfaceless; systemDefault() passes 0 for its second try.
DisplayPlatform displayPlatform(int platform) {
  if (platform == 1) return DisplayPlatform::X11;
  if (platform == 2) return DisplayPlatform::Wayland;
  return DisplayPlatform::Surfaceless;
}

}  // namespace

bool Device::configureDisplay(DisplayConnection connection) {
  std::lock_guard lock(gDeviceMutex);
  if (gDeviceMade) return false;
  gConnection = connection;
  return true;
}

std::shared_ptr<Device> Device::systemDefault() {
  // The static initialiser runs once, even with several threads calling, and its outcome is kept:
  // after a failure each later call returns the same null device without another try.
  static std::shared_ptr<Device>* device = [] {
    std::lock_guard lock(gDeviceMutex);
    // Set before the attempt, so configureDisplay() returns false from here on even if no device
    // comes out.
    gDeviceMade = true;
    std::string error;
    auto worker = GpuWorker::create(displayPlatform(gConnection.platform), gConnection.nativeDisplay, error);
    // A window system without EGL must not cost the program its GPU work:
    // only presenting to windows needs that display.
    if (!worker && gConnection.platform != 0) {
      logError("GPU: the window system's display failed ({}); going on without it", error);
      // Drops the first failure's text, so the message below tells only of the second try.
      error.clear();
      worker = GpuWorker::create(displayPlatform(0), nullptr, error);
    }
    if (!worker) {
      logError("GPU: no device: {}", error);
      return new std::shared_ptr<Device>();
    }
    auto* made = new std::shared_ptr<Device>(std::make_shared<Device>(std::move(worker)));
    // Exit handlers run newest first: registered only now, after EGL and the
    // driver set up theirs, this one stops the GPU thread before they tear
    // the driver down under it. The device itself is never destroyed, so no
    // static destructor races it either.
    std::atexit([] { systemDefault()->worker()->shutdown(); });
    return made;
  }();
  return *device;
}

Device::Device(std::shared_ptr<GpuWorker> worker)
    : worker_(std::move(worker)),
      queue_(std::make_shared<CommandQueue>(worker_)),
      library_(std::make_shared<ShaderLibrary>(worker_)) {}

std::string Device::name() const {
  return worker_->renderer();
}

const Limits& Device::limits() const {
  return worker_->limits();
}

PixelFormatInfo Device::pixelFormatInfo(PixelFormat format) const {
  PixelFormatInfo info;
  info.bytesPerPixel = bytesPerPixel(format);
  // A format of unknown size returns here with its capabilities at their defaults; every other
  // format gets all four.
  if (info.bytesPerPixel == 0) return info;
  info.sampled = true;
  info.renderable = true;
  info.blendable = true;
  info.shaderWritable = true;
  return info;
}

std::shared_ptr<Texture> Device::newTexture(const TextureDescriptor& descriptor) {
  const uint32_t maxSide = limits().maxTextureSize;
  if (bytesPerPixel(descriptor.pixelFormat) == 0) {
    reportValidationError(ValidationCode::UnsupportedPixelFormat,
                          fmt::format("newTexture \"{}\": unsupported pixel format {}", descriptor.label,
                                      uint32_t(descriptor.pixelFormat)));
    return nullptr;
  }
  // Both sides must lie in 1..maxSide; with a limit of 16384, 16384 passes and 16385 is refused.
  if (descriptor.width == 0 || descriptor.height == 0 || descriptor.width > maxSide ||
      descriptor.height > maxSide) {
    reportValidationError(ValidationCode::TextureSizeOutOfRange,
                          fmt::format("newTexture \"{}\": size {}x{} outside 1..{}", descriptor.label,
                                      descriptor.width, descriptor.height, maxSide));
    return nullptr;
  }
  auto texture = std::make_shared<Texture>(worker_, descriptor);
  // make_shared never gives null, so valid() is what tells whether the texture was made.
  if (!texture->valid()) {
    logError("GPU: texture \"{}\" of {}x{} could not be made", descriptor.label, descriptor.width,
             descriptor.height);
    return nullptr;
  }
  return texture;
}

// With no initial data the contents start undefined, so write them before reading.
std::shared_ptr<Buffer> Device::newBuffer(size_t length) {
  return newBuffer(nullptr, length);
}

std::shared_ptr<Buffer> Device::newBuffer(const void* bytes, size_t length) {
  // GL refuses storage of zero bytes, so this is caught before any GL call.
  if (length == 0) {
    reportValidationError(ValidationCode::BadBuffer, "newBuffer: zero length");
    return nullptr;
  }
  auto buffer = std::make_shared<Buffer>(worker_, length, bytes);
  if (!buffer->valid()) {
    logError("GPU: buffer of {} bytes could not be made", length);
    return nullptr;
  }
  return buffer;
}

std::shared_ptr<SamplerState> Device::newSamplerState(const SamplerDescriptor& descriptor) {
  return std::make_shared<SamplerState>(worker_, descriptor);
}

std::shared_ptr<ShaderLibrary> Device::newLibraryWithSource(const std::string& source, std::string& error) {
  // A library of its own, separate from library_, compiled in full here so that errors surface now
  // rather than at first use.
  auto library = std::make_shared<ShaderLibrary>(worker_);
  if (!library->addSource("source", source, error) || !library->compileAll(error)) {
    reportValidationError(ValidationCode::PipelineBuildFailed, "shader source did not compile: " + error);
    return nullptr;
  }
  return library;
}

std::shared_ptr<RenderPipelineState> Device::newRenderPipelineState(
    const RenderPipelineDescriptor& descriptor, std::string& error) {
  const auto& vertex = descriptor.vertexFunction;
  const auto& fragment = descriptor.fragmentFunction;
  // Null functions are caught before their types are read.
  if (!vertex || !fragment || vertex->functionType() != FunctionType::Vertex ||
      fragment->functionType() != FunctionType::Fragment) {
    error = "render pipeline \"" + descriptor.label + "\" needs a vertex and a fragment function";
    reportValidationError(ValidationCode::PipelineBuildFailed, error);
    return nullptr;
  }
  if (bytesPerPixel(descriptor.colorAttachment.pixelFormat) == 0) {
    error = "render pipeline \"" + descriptor.label + "\" has no valid colour pixel format";
    reportValidationError(ValidationCode::PipelineBuildFailed, error);
    return nullptr;
  }
  ProgramInfo info;
  // GL calls belong on the worker's thread; runSync() returns after the job is done, so capturing
  // locals by reference works.
  worker_->runSync([&] {
    const GLuint vertexShader = vertex->glShader(error);
    // Each early return leaves info.program unset, which is what the check after the job tests.
    if (!vertexShader) return;
    const GLuint shaders[2] = {vertexShader, fragment->glShader(error)};
    if (!shaders[1]) return;
    const GLuint program = gl::linkProgram(shaders, 2, error);
    // In the order of shaders: vertex first, then fragment.
    const std::string* sources[2] = {&vertex->source(), &fragment->source()};
    if (program) info = gl::reflectProgram(program, sources);
  });
  if (!info.program) {
    reportValidationError(ValidationCode::PipelineBuildFailed,
                          fmt::format("render pipeline \"{}\" failed: {}", descriptor.label, error));
    return nullptr;
  }
  return std::make_shared<RenderPipelineState>(worker_, descriptor, std::move(info));
}

std::shared_ptr<ComputePipelineState> Device::newComputePipelineState(
    const std::shared_ptr<Function>& function, std::string& error) {
  if (!function || function->functionType() != FunctionType::Kernel) {
    error = "compute pipeline needs a kernel function";
    reportValidationError(ValidationCode::PipelineBuildFailed, error);
    return nullptr;
  }
  ProgramInfo info;
  worker_->runSync([&] {
    const GLuint shader = function->glShader(error);
    if (!shader) return;
    const GLuint program = gl::linkProgram(&shader, 1, error);
    if (!program) return;
    const std::string* sources[1] = {&function->source()};
    info = gl::reflectProgram(program, sources);
    // The group size is read from the linked program, so it is what the kernel declares;
    // validateDispatch() later demands exactly this size.
    GLint size[3] = {1, 1, 1};
    glGetProgramiv(program, GL_COMPUTE_WORK_GROUP_SIZE, size);
    info.localSize = {uint32_t(size[0]), uint32_t(size[1]), uint32_t(size[2])};
  });
  if (!info.program) {
    reportValidationError(ValidationCode::PipelineBuildFailed,
                          fmt::format("compute pipeline \"{}\" failed: {}", function->name(), error));
    return nullptr;
  }
  // From here the pipeline state owns the program and has it deleted in its destructor.
  return std::make_shared<ComputePipelineState>(worker_, function, std::move(info));
}

}  // namespace plat::gpu
