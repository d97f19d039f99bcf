#include "support/HostilePng.h"

#include <zlib.h>

#include <string_view>

namespace testsupport {

namespace {

using Bytes = std::vector<uint8_t>;

void append32(Bytes& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// A chunk whose length field says `claimed` while `data` follows it. Its
// CRC is right, so that a decoder which checks CRCs before lengths (libpng
// does for IHDR) still meets the lie.
void appendPngChunk(Bytes& png, std::string_view type, const Bytes& data, uint32_t claimed) {
  append32(png, claimed);
  const size_t typeAt = png.size();
  png.insert(png.end(), type.begin(), type.end());
  png.insert(png.end(), data.begin(), data.end());
  append32(png, uint32_t(crc32(0, png.data() + typeAt, uInt(png.size() - typeAt))));
}

}  // namespace

std::vector<uint8_t> pngWithTextClaiming(uint32_t claimed) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  append32(header, 8);
  append32(header, 8);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  appendPngChunk(png, "IHDR", header, static_cast<uint32_t>(header.size()));
  Bytes text{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0, 0x78, 0x9C};
  text.resize(kHostilePngTextBytes, 0x55);
  appendPngChunk(png, "zTXt", text, claimed);
  return png;
}

}  // namespace testsupport
