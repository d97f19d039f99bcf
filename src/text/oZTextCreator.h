#pragma once

// The older way of making a text into pixels: an oZTextData drawn white on
// black into a CPU image, then optionally recoloured with the record's two
// colours (white becomes colour 1, black colour 2, which turns transparent
// when alpha2 is below 0.1). Nothing in the editor calls it today; it keeps
// the older records usable. Main thread (it draws).

#include <memory>
#include <string>

#include "core/oZAddTextData.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

class oZImage;
struct oZTextData;

class oZTextCreator {
 public:
  // Fonts no larger than this are tried when a line never reaches the
  // dimension (an empty text measures 0 by 0 at every size).
  static constexpr int kLargestFontSize = 2000;
  // Neither side of a label image is larger than this.
  static constexpr double kLargestLabelSide = 3072;

  struct TextInfo {
    // The size that reached the dimension, plus 1.
    float fontSize = 0;
    // The longest line measured at the size that reached the dimension.
    plat::Size lineSize;
    int numberOfLines = 0;
  };

  std::shared_ptr<oZImage> createBWTextForDataWithMaxDimension(const oZTextData& record, int maxDimension);
  std::shared_ptr<oZImage> createTextForDataWithMaxDimension(const oZTextData& record, int maxDimension);
  // Null for an empty text or a maximum below 1.
  std::shared_ptr<oZImage> createTextForDataWithMaxDimensionNeedsColor(const oZTextData& record,
                                                                       int maxDimension, bool needsColor);
  // The longest line by characters (the first of equal ones) measured at
  // sizes 1, 2, 3, ... in the font until its width or height reaches the
  // dimension, or kLargestFontSize is passed.
  static TextInfo getTextInfoForDimensionWithFontName(const std::string& text, double dimension,
                                                      const std::string& fontName);
  // The text drawn as a label: size reduced to at most 3072 a side and
  // rounded, the font at the frame's width x relFontSize (shrunk to fit the
  // width down to a tenth), word-wrapped, centred vertically, over the
  // background colour.
  static plat::graphics::Image imageFromTextDataOfSize(const oZAddTextData& description, plat::Size size);
  // Every pixel with red value v: each channel = (A x v + B x (255 - v)) / 255.
  static void colorTextImageWithTextData(oZImage& image, const oZTextData& record);
};
