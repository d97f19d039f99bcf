#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>

namespace plat::gpu {

// What a linked program uses, for validation and binding.
struct ProgramInfo {
  unsigned program = 0;
  std::set<uint32_t> textureUnits;  // sampler bindings, without the target-read unit
  std::set<uint32_t> imageUnits;
  std::map<uint32_t, size_t> storageBlocks;  // binding -> least byte size
  bool readsTarget = false;
  std::array<uint32_t, 3> localSize{1, 1, 1};
};

}  // namespace plat::gpu
