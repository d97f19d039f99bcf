#pragma once

// The text description an added layer may carry in its history record: the
// text, its font, two colours (each possibly a texture), border, style and
// alignment. Only its binary form is used so far.
//
// Binary form, little-endian: int32 1; int32 n1 and n1 bytes of UTF-8 text
// with its terminating zero; int32 n2 and n2 bytes of the font name with its
// zero; one byte each for isColor1Texture and isColor2Texture; red1, green1,
// blue1, alpha1, red2, green2, blue2, alpha2 as float32; texture1, texture2,
// borderThickness, style and the low 32 bits of alignment as int32 (read
// back sign-extended). A record is 66 bytes plus its two strings.
//
// A plain value.

#include <cstdint>
#include <iosfwd>
#include <string>

struct oZTextData {
  std::string text;
  std::string fontName;
  bool isColor1Texture = false;
  bool isColor2Texture = false;
  float red1 = 0, green1 = 0, blue1 = 0, alpha1 = 0;
  float red2 = 0, green2 = 0, blue2 = 0, alpha2 = 0;
  int32_t texture1 = 0;
  int32_t texture2 = 0;
  int32_t borderThickness = 0;
  int32_t style = 0;
  int64_t alignment = 0;

  void copyFrom(const oZTextData& other) { *this = other; }
  bool serialize(std::ostream& out) const;
  // Each string is taken up to its first zero byte (all of its bytes when
  // it holds none). False, with the value unchanged, when the form is cut
  // short, a string length is negative or does not fit the stream, or a
  // string is not UTF-8.
  bool deserialize(std::istream& in);

  bool operator==(const oZTextData&) const = default;
};
