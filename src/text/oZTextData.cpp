#include "text/oZTextData.h"

#include <istream>
#include <optional>
#include <ostream>
#include <string_view>

#include "document/KPActionRecord.h"

namespace {

constexpr int32_t kFormTag = 1;

void writeZeroTerminated(std::ostream& out, std::string_view text) {
  kprecord::writeInt32(out, static_cast<int32_t>(text.size() + 1));
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.put('\0');
}

// The stored length counts the zero byte, which must be the last one.
std::optional<std::string> readZeroTerminated(std::istream& in) {
  const auto length = kprecord::readInt32(in);
  if (!length || *length < 1 || !kprecord::streamHolds(in, uint64_t(*length))) return std::nullopt;
  std::string bytes(static_cast<size_t>(*length), '\0');
  in.read(bytes.data(), *length);
  if (!in || bytes.back() != '\0') return std::nullopt;
  bytes.pop_back();
  return bytes;
}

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
  for (int32_t value : {texture1, texture2, borderThickness, style, alignment})
    kprecord::writeInt32(out, value);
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
  if (!readInts(in, {&read.texture1, &read.texture2, &read.borderThickness, &read.style, &read.alignment}))
    return false;
  *this = std::move(read);
  return true;
}
