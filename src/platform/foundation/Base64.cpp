/*
 * Converts between bytes and Base64 by regrouping bits: three bytes of 8 bits become four symbols
 * of 6. Encoding looks symbols up in kAlphabet; decoding uses kReverse, computed from that same
 * table at compile time, so the two cannot disagree.
 */
#include "platform/foundation/Base64.h"

#include <array>

namespace plat {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int, 256> makeReverse() {
  std::array<int, 256> table{};
  // -1 marks characters outside the alphabet, since 0 is the valid value of 'A'.
  for (int& entry : table) entry = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}
constexpr std::array<int, 256> kReverse = makeReverse();

}  // namespace

std::string Base64::encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Rounds up to whole groups of four: 4 bytes give (4 + 2) / 3 * 4 = 8 symbols.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    std::uint32_t chunk = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(chunk >> shift) & 0x3F];
  }
  std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The missing bytes count as zero bits. The single byte 0x4D gives sextets 19 and 16, so
    // "TQ==".
    std::uint32_t chunk = bytes[i] << 16;
    if (rest == 2) chunk |= bytes[i + 1] << 8;
    out += kAlphabet[(chunk >> 18) & 0x3F];
    out += kAlphabet[(chunk >> 12) & 0x3F];
    out += rest == 2 ? kAlphabet[(chunk >> 6) & 0x3F] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> Base64::decode(std::string_view text) {
  std::string symbols;
  symbols.reserve(text.size());
  for (char c : text) {
    if (c != '\n' && c != '\r' && c != ' ' && c != '\t') symbols += c;
  }
  // Checked after whitespace is dropped, so line breaks do not count. Empty text passes and
  // decodes to no bytes.
  if (symbols.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < 2 && padding < symbols.size() && symbols[symbols.size() - 1 - padding] == '=') ++padding;
  std::vector<std::uint8_t> out;
  out.reserve(symbols.size() / 4 * 3);
  std::uint32_t chunk = 0;
  int bits = 0;
  // Only the one or two '=' at the very end are left out; one anywhere else has no entry in
  // kReverse and fails the decode.
  for (std::size_t i = 0; i < symbols.size() - padding; ++i) {
    int sextet = kReverse[static_cast<unsigned char>(symbols[i])];
    if (sextet < 0) return std::nullopt;
    chunk = (chunk << 6) | static_cast<std::uint32_t>(sextet);
    bits += 6;
    // A byte is ready once 8 bits are waiting. For "TQ==", 12 bits hold 1232; shifting right by 4
    // gives 77, or 0x4D, and the 4 left over are dropped. Older bits shifted out of chunk have
    // already been output.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((chunk >> bits) & 0xFF));
    }
  }
  return out;
}

}  // namespace plat
