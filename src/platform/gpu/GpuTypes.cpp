/*
 * Gives the size and name of each pixel format and keeps the program-wide validation state, a
 * switch and a replaceable handler. The switch stays undecided until setValidationEnabled sets it
 * or validationEnabled first asks, which settles it from the environment or the build type.
 * reportValidationError passes a failure to the handler if there is one; otherwise it logs it and
 * then consults the switch.
 */
#include "platform/gpu/GpuTypes.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/foundation/HandlerSlot.h"
#include "platform/foundation/Log.h"

namespace plat::gpu {

size_t bytesPerPixel(PixelFormat format) {
  switch (format) {
    case PixelFormat::R8Unorm:
      return 1;
    case PixelFormat::R16Float:
      return 2;
    case PixelFormat::R32Float:
      return 4;
    case PixelFormat::RGBA8Unorm:
      return 4;
    case PixelFormat::BGRA8Unorm:
      return 4;
    case PixelFormat::RGBA16Float:
      return 8;
    case PixelFormat::RGBA32Float:
      return 16;
    case PixelFormat::Invalid:
      return 0;
  }
  // Reached by a number cast to PixelFormat that names no enumerator; it is treated like Invalid.
  return 0;
}

const char* pixelFormatName(PixelFormat format) {
  switch (format) {
    case PixelFormat::R8Unorm:
      return "R8Unorm";
    case PixelFormat::R16Float:
      return "R16Float";
    case PixelFormat::R32Float:
      return "R32Float";
    case PixelFormat::RGBA8Unorm:
      return "RGBA8Unorm";
    case PixelFormat::BGRA8Unorm:
      return "BGRA8Unorm";
    case PixelFormat::RGBA16Float:
      return "RGBA16Float";
    case PixelFormat::RGBA32Float:
      return "RGBA32Float";
    case PixelFormat::Invalid:
      return "Invalid";
  }
  return "Invalid";
}

namespace {

bool validationDefault() {
  const char* env = std::getenv("VORANDEL_GPU_VALIDATION");
  // The variable outranks the build type, and anything but exactly "0" turns validation on, even
  // "false".
  if (env) return std::strcmp(env, "0") != 0;
#ifdef NDEBUG
  return false;
#else
  return true;
#endif
}

// -1 until first asked or set, so that a program may switch validation on
// from a static initializer whatever the order of initialization.
std::atomic<int> gValidation{-1};
HandlerSlot<ValidationHandler> gHandler;

}  // namespace

void setValidationHandler(ValidationHandler handler) {
  gHandler.set(std::move(handler));
}

void setValidationEnabled(bool enabled) {
  gValidation = enabled ? 1 : 0;
}

bool validationEnabled() {
  int state = gValidation;
  if (state < 0) {
    // Succeeds only while the state is still -1, so a setValidationEnabled on another thread in
    // the meantime is not overwritten by the default. The reload picks up whichever value won.
    gValidation.compare_exchange_strong(state, validationDefault() ? 1 : 0);
    state = gValidation;
  }
  return state == 1;
}

const char* validationCodeName(ValidationCode code) {
  switch (code) {
// Expands the list that also defines the enum, so a code added there gets its case and name here.
#define VORANDEL_GPU_VALIDATION_NAME(name) \
  case ValidationCode::name:               \
    return #name;
    VORANDEL_GPU_VALIDATION_CODES(VORANDEL_GPU_VALIDATION_NAME)
#undef VORANDEL_GPU_VALIDATION_NAME
  }
  return "Unknown";
}

void reportValidationError(ValidationCode code, std::string_view message) {
  // A set handler takes over completely: nothing is logged and nothing aborts, even with
  // validation on.
  if (const ValidationHandler handler = gHandler.get()) {
    handler(code, message);
    return;
  }
  logError("GPU validation ({}): {}", validationCodeName(code), message);
  if (validationEnabled()) std::abort();
}

}  // namespace plat::gpu
