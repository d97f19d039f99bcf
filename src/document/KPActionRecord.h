#pragma once

// The field forms of "historyFile" records: little-endian int32 integers,
// float32 canvas sizes, one-byte flags, names (int32 byte length, the UTF-8
// bytes and a zero byte) and blobs (int32 length, then a keyed archive of a
// dictionary or an array; length 0 means absent).
//
// The file is read back after crashes, so every reader checks each length
// against the bytes the stream still holds before it allocates, and answers
// nothing for a field that does not fit; the caller then drops the record.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"

namespace kprecord {

void writeInt32(std::ostream& out, int32_t value);
std::optional<int32_t> readInt32(std::istream& in);

void writeFlag(std::ostream& out, bool value);
// Nothing for a missing byte or a byte other than 0 or 1.
std::optional<bool> readFlag(std::istream& in);

void writeFloat32(std::ostream& out, double value);
std::optional<float> readFloat32(std::istream& in);

void writeName(std::ostream& out, std::string_view name);
// Nothing when the length is negative, does not fit in the stream, or the
// terminating zero byte is missing.
std::optional<std::string> readName(std::istream& in);

// A keyed archive as a blob; nothing is written as length 0.
void writeArchive(std::ostream& out, const std::optional<plat::Value::Data>& archive);
// `fits` is false when the length runs past the stream; `bytes` is absent
// for length 0.
struct ArchiveBytes {
  bool fits = false;
  std::optional<std::vector<uint8_t>> bytes;
};
ArchiveBytes readArchive(std::istream& in);

// An absent value, or one the archiver refuses, is written as length 0.
void writeBlob(std::ostream& out, const std::optional<plat::Value>& value);

// A blob as read: `fits` is false when its length runs past the stream (the
// record is damaged); `stored` tells a length above 0 from an absent value;
// `value` is absent for length 0 or an archive that does not decode with the
// admitted classes.
struct Blob {
  bool fits = false;
  bool stored = false;
  std::optional<plat::Value> value;
};
Blob readBlob(std::istream& in, const plat::KeyedUnarchiver::Options& admitted);

// Whether `count` more bytes are there to read. A stream that cannot tell
// its size is trusted up to a bound that no record field reaches.
bool streamHolds(std::istream& in, uint64_t count);

}  // namespace kprecord
