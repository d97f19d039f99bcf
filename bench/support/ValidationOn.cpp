// Linked into every benchmark program: a draw the GPU validation refuses
// draws nothing, and a benchmark would time the empty command buffer. With
// validation on, any misuse stops the program with its report instead.

#include "platform/gpu/GpuTypes.h"

namespace {

const bool kValidationOn = [] {
  plat::gpu::setValidationEnabled(true);
  return true;
}();

}  // namespace
