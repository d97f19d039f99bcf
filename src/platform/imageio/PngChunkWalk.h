#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace plat::imageio {

// The chunk layout of a PNG file, walked before any decoder or metadata
// reader sees the file. Those allocate what a chunk's length field claims
// before they find the bytes missing, so a file whose lengths lie is refused
// here, in time proportional to its number of chunks: IHDR comes first,
// every chunk fits in the bytes after its header, and IEND ends the file.
class PngChunkWalk {
 public:
  // False, with what is wrong in the log, for a file to refuse.
  static bool isSound(std::span<const uint8_t> data);

 private:
  // Empty when the layout is sound, else what is wrong.
  static std::string problemWith(std::span<const uint8_t> data);
};

}  // namespace plat::imageio
