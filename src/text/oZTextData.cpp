/*
 * Stores a text record as a flat run of fields and reads it back. serialize() and deserialize() go
 * through the fields in the same order with no names or offsets between them, so a change to one
 * must be made in the other. Strings carry a length in front and are checked for UTF-8 on reading,
 * and the record being filled is replaced only after the last field has been read.
 */
#include "text/oZTextData.h"

#include <algorithm>
#include <istream>
#include <optional>
#include <ostream>
#include <string_view>

#include "document/KPActionRecord.h"
#include "platform/foundation/Log.h"

namespace {

constexpr int32_t kFormTag = 1;

void writeZeroTerminated(std::ostream& out, std::string_view text) {
  // The length includes the zero: "abc" is written as 4 followed by four bytes.
  kprecord::writeInt32(out, static_cast<int32_t>(text.size() + 1));
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.put('\0');
}

// Well-formed UTF-8: no overlong forms, surrogates or code points past
// U+10FFFF.
bool isUtf8(std::string_view bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    size_t length = 1;
    char32_t point = lead;
    char32_t smallest = 0;
    // C0, C1 and stray continuation bytes fall through to the refusal; F5 and above enter the
    // three-byte branch and are refused just below.
    if (lead >= 0xF0 && lead <= 0xF4)
      length = 4, point = lead & 0x07, smallest = 0x10000;
    else if (lead >= 0xE0)
      length = 3, point = lead & 0x0F, smallest = 0x800;
    else if (lead >= 0xC2 && lead < 0xE0)
      length = 2, point = lead & 0x1F, smallest = 0x80;
    else if (lead >= 0x80)
      return false;
    if (lead > 0xF4 || at + length > bytes.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[at + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    // E2 82 AC builds 0x02, 0x82, 0x20AC and passes, while E0 80 80 builds 0, below the 0x800 that
    // three bytes must reach.
    if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    at += length;
  }
  return true;
}

// The stored length counts the zero byte; the string ends at the first one.
std::optional<std::string> readZeroTerminated(std::istream& in) {
  const auto length = kprecord::readInt32(in);
  // The length is checked against the stream before the string is allocated, so a corrupt one does
  // not lead to a huge allocation.
  if (!length || *length < 0 || !kprecord::streamHolds(in, uint64_t(*length))) return std::nullopt;
  std::string bytes(static_cast<size_t>(*length), '\0');
  in.read(bytes.data(), *length);
  if (!in) return std::nullopt;
  // find gives npos, the largest size, when there is no zero, so min then keeps the whole string.
  bytes.resize(std::min(bytes.size(), bytes.find('\0')));
  if (!isUtf8(bytes)) {
    plat::logWarning("Older text record refused: a string of {} bytes is not UTF-8", bytes.size());
    return std::nullopt;
  }
  return bytes;
}

// Fields before a failed read are already overwritten, so the caller passes members of a value it
// can throw away.
bool readFloats(std::istream& in, std::initializer_list<float*> fields) {
  for (float* field : fields) {
    const auto value = kprecord::readFloat32(in);
    if (!value) return false;
    *field = *value;
  }
  return true;
}

bool readInts(std::istream& in, std::initializer_list<int32_t*> fields) {
  for (int32_t* field : fields) {
    const auto value = kprecord::readInt32(in);
    if (!value) return false;
    *field = *value;
  }
  return true;
}

}  // namespace

bool oZTextData::serialize(std::ostream& out) const {
  kprecord::writeInt32(out, kFormTag);
  writeZeroTerminated(out, text);
  writeZeroTerminated(out, fontName);
  kprecord::writeFlag(out, isColor1Texture);
  kprecord::writeFlag(out, isColor2Texture);
  for (float value : {red1, green1, blue1, alpha1, red2, green2, blue2, alpha2})
    kprecord::writeFloat32(out, value);
  for (int32_t value : {texture1, texture2, borderThickness, style, static_cast<int32_t>(alignment)})
    kprecord::writeInt32(out, value);
  // A stream that failed at one write stays failed, so a single check at the end covers them all.
  return static_cast<bool>(out);
}

bool oZTextData::deserialize(std::istream& in) {
  oZTextData read;
  if (!kprecord::readInt32(in)) return false;
  auto readText = readZeroTerminated(in);
  if (!readText) return false;
  auto readFont = readZeroTerminated(in);
  if (!readFont) return false;
  read.text = std::move(*readText);
  read.fontName = std::move(*readFont);
  const auto texture1Flag = kprecord::readFlag(in);
  const auto texture2Flag = kprecord::readFlag(in);
  if (!texture1Flag || !texture2Flag) return false;
  read.isColor1Texture = *texture1Flag;
  read.isColor2Texture = *texture2Flag;
  if (!readFloats(in, {&read.red1, &read.green1, &read.blue1, &read.alpha1, &read.red2, &read.green2,
                       &read.blue2, &read.alpha2}))
    return false;
  int32_t storedAlignment = 0;
  if (!readInts(in, {&read.texture1, &read.texture2, &read.borderThickness, &read.style, &storedAlignment}))
    return false;
  read.alignment = storedAlignment;
  *this = std::move(read);
  return true;
}
