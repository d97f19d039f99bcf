#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>

namespace plat::gpu {

// A shader storage block as the program lays it out.
struct StorageBlock {
  size_t size = 0;            // bytes its members reach (the fixed part when runtime-sized)
  size_t paddedSize = 0;      // the block's size with the driver's trailing padding (>= size)
  bool runtimeSized = false;  // ends in an array without a size
  bool readOnly = false;      // declared readonly: no draw or dispatch writes it

  // A fixed block takes exactly its own size: the members' bytes, or those
  // bytes with the block's trailing padding, so that a C++ struct that grew
  // past its GLSL block is refused. A runtime-sized block takes its fixed part
  // and any number of bytes after it.
  bool accepts(size_t bound) const {
    if (bound == 0) return false;
    if (runtimeSized) return bound >= size;
    return bound >= size && bound <= paddedSize;
  }
};

// What a linked program uses, for validation and binding.
struct ProgramInfo {
  unsigned program = 0;
  std::set<uint32_t> textureUnits;  // sampler bindings, without the target-read unit
  std::set<uint32_t> imageUnits;
  std::map<uint32_t, StorageBlock> storageBlocks;  // by binding
  bool readsTarget = false;
  std::array<uint32_t, 3> localSize{1, 1, 1};
};

}  // namespace plat::gpu
