#pragma once

// Named GLSL 4.50 shader functions.
//
// A source file holds shared code first, then one section per function, each
// opened by a marker line naming the stage and the exact function name:
//
//     // shared declarations and helpers, visible to every section below
//     //! vertex filter_basic_vertex_shader
//     ... a complete stage: inputs, outputs, void main() ...
//     //! fragment filter_copy_fragment_shader
//     ...
//     //! kernel basic_rgb2lab_filter
//     layout(local_size_x = 8, local_size_y = 8) in;
//     ...
//
// A function's program text is "#version 450 core", the layer's prelude for
// its stage (VORANDEL_VERTEX, VORANDEL_FRAGMENT or VORANDEL_KERNEL defined;
// fragment stages get vorandelTargetPixel()), the shared code and its section.
//
// A marker may name further functions built from the same section, each as
// "name:MACRO": that function's text also defines MACRO (as 1) ahead of the
// shared code, so one section can serve two programs that differ by #ifdef:
//
//     //! fragment tint_fragment_shader tint_fragment_shader_plain:PLAIN
// Binding numbers follow GpuTypes.h.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gpu/Function.h"

namespace plat::gpu {

class GpuWorker;

class ShaderLibrary {
 public:
  explicit ShaderLibrary(std::shared_ptr<GpuWorker> worker);

  // Adds every function of one source file; false with a message on a
  // malformed marker or a name already present (nothing is added then).
  bool addSource(const std::string& fileName, const std::string& text, std::string& error);
  // Adds every file of a name -> text map (the embedded src/shaders files);
  // false with the messages of the files that failed, the others are added.
  bool addSources(const std::map<std::string, std::string>& files, std::string& error);
  // Compiles every function now; false with the compiler's messages.
  bool compileAll(std::string& error);

  // Null (and a log line) when no function has that exact name.
  std::shared_ptr<Function> makeFunction(const std::string& name) const;
  bool hasFunction(const std::string& name) const;
  std::vector<std::string> functionNames() const;

 private:
  std::shared_ptr<GpuWorker> worker_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Function>> functions_;
};

}  // namespace plat::gpu
