/*
 * Writes and reads the single fields from which history records are built. Integers go through the
 * core image file helpers, and floats, names and archives are built on those integers. Readers
 * report a field that does not fit instead of throwing, and lengths are checked through
 * streamHolds before memory is reserved for them. Fields carry no tags, so they must be read in
 * the order they were written.
 */
#include "document/KPActionRecord.h"

#include <bit>
#include <istream>
#include <ostream>
#include <vector>

#include "core/CpuImageFiles.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Log.h"

namespace kprecord {

namespace {

// Names and blobs stay far below this; it only bounds reads from streams
// that cannot report their size.
constexpr uint64_t kUnsizedStreamLimit = uint64_t{64} << 20;

}  // namespace

void writeInt32(std::ostream& out, int32_t value) {
  core::imagefiles::writeInt32(out, value);
}

std::optional<int32_t> readInt32(std::istream& in) {
  return core::imagefiles::readInt32(in);
}

void writeFlag(std::ostream& out, bool value) {
  out.put(value ? '\1' : '\0');
}

std::optional<bool> readFlag(std::istream& in) {
  char byte = 0;
  // Any byte but 0 or 1 is refused, so a reader that has lost its place in the record is likely to
  // be noticed here.
  if (!in.get(byte) || (byte != 0 && byte != 1)) return std::nullopt;
  return byte == 1;
}

void writeFloat32(std::ostream& out, double value) {
  // The value is narrowed to float first and its bit pattern stored as an integer: 1.0 is written
  // as 0x3F800000. Precision beyond a float is lost.
  writeInt32(out, std::bit_cast<int32_t>(static_cast<float>(value)));
}

std::optional<float> readFloat32(std::istream& in) {
  const auto bits = readInt32(in);
  if (!bits) return std::nullopt;
  return std::bit_cast<float>(*bits);
}

bool streamHolds(std::istream& in, uint64_t count) {
  const auto remaining = core::imagefiles::remainingBytes(in);
  // A count equal to what remains still fits; the fixed bound applies only when the remaining size
  // is unknown.
  return remaining ? count <= *remaining : count <= kUnsizedStreamLimit;
}

void writeName(std::ostream& out, std::string_view name) {
  // The length leaves out the closing zero byte: "abc" takes 4 + 3 + 1 = 8 bytes.
  writeInt32(out, static_cast<int32_t>(name.size()));
  out.write(name.data(), static_cast<std::streamsize>(name.size()));
  out.put('\0');
}

std::optional<std::string> readName(std::istream& in) {
  const auto length = readInt32(in);
  // The added 1 is the closing zero byte; the sum is made in 64 bits so that the largest int32
  // length cannot overflow.
  if (!length || *length < 0 || !streamHolds(in, uint64_t(*length) + 1)) return std::nullopt;
  std::string name(static_cast<size_t>(*length), '\0');
  in.read(name.data(), *length);
  char terminator = 1;
  if (!in || !in.get(terminator) || terminator != 0) return std::nullopt;
  return name;
}

void writeArchive(std::ostream& out, const std::optional<plat::Value::Data>& archive) {
  if (!archive) {
    writeInt32(out, 0);
    return;
  }
  writeInt32(out, static_cast<int32_t>(archive->size()));
  out.write(reinterpret_cast<const char*>(archive->data()), static_cast<std::streamsize>(archive->size()));
}

ArchiveBytes readArchive(std::istream& in) {
  const auto length = readInt32(in);
  if (!length) return {};
  // A length of zero or below reads as an absent archive and takes no further bytes.
  if (*length < 1) return {.fits = true};
  if (!streamHolds(in, uint64_t(*length))) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(*length));
  in.read(reinterpret_cast<char*>(bytes.data()), *length);
  if (!in) return {};
  return {.fits = true, .bytes = std::move(bytes)};
}

void writeBlob(std::ostream& out, const std::optional<plat::Value>& value) {
  std::optional<plat::Value::Data> archive;
  if (value) archive = plat::KeyedArchiver::archivedDataWithRootValue(*value);
  writeArchive(out, archive);
}

Blob readBlob(std::istream& in, const plat::KeyedUnarchiver::Options& admitted) {
  auto archive = readArchive(in);
  if (!archive.fits || !archive.bytes) return {.fits = archive.fits, .stored = false, .value = std::nullopt};
  auto value = plat::KeyedUnarchiver::unarchiveValue(*archive.bytes, admitted);
  // The record still counts as fitting: the archive's bytes have been consumed, so the stream
  // stands at the next field.
  if (!value) plat::logWarning("A history record holds an archive that does not decode; taken as absent");
  return {.fits = true, .stored = true, .value = std::move(value)};
}

}  // namespace kprecord
