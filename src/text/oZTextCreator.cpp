/*
 * Turns a text record into an image in steps: a font size is searched at which the longest line
 * reaches the wanted dimension, a frame with some margin is sized from that measurement, the text
 * is drawn into it, and the result is scaled so that its larger side is the wanted dimension.
 * Colouring, when asked for, comes last and overwrites the pixels in place; it reads each pixel's
 * red value as the share of the first colour, so the drawing before it has to be white on black.
 */
#include "text/oZTextCreator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <vector>

#include "core/oZImage.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "text/oZTextData.h"

using plat::Size;
using plat::graphics::Color;
using plat::graphics::Image;

namespace {

constexpr double kLabelMinimumScale = 0.1;
// Caps the shrinking steps in imageFromTextDataOfSize; the number of lines drawn is not limited by
// it.
constexpr int kLabelLines = 100;
// Applied to width and height alike: a line measured 100 wide gets an image 120 wide.
constexpr double kSideMargin = 1.2;

Size measureLine(const std::string& line, const std::string& fontName, int size) {
  plat::graphics::TextAttributes attributes;
  attributes.font = plat::graphics::Font::namedOrSystem(fontName, size);
  return plat::graphics::TextLayout::measure(plat::graphics::AttributedString(line, attributes));
}

plat::graphics::AttributedString labelText(const oZAddTextData& description, double fontSize) {
  plat::graphics::TextAttributes attributes;
  attributes.font = plat::graphics::Font::namedOrSystem(description.fontName, std::max(fontSize, 1.0));
  attributes.foregroundColor = description.textColor;
  plat::graphics::AttributedString text(description.text, attributes);
  plat::graphics::ParagraphStyle paragraph;
  paragraph.alignment = description.alignment;
  paragraph.lineBreakMode = plat::graphics::LineBreakMode::WordWrapping;
  text.setParagraphStyle(paragraph);
  return text;
}

uint8_t byteOf(float component) {
  return static_cast<uint8_t>(std::clamp(component * 255.0f, 0.0f, 255.0f));
}

}  // namespace

oZTextCreator::TextInfo oZTextCreator::getTextInfoForDimensionWithFontName(const std::string& text,
                                                                           double dimension,
                                                                           const std::string& fontName) {
  std::vector<std::string> lines;
  std::istringstream parts(text);
  for (std::string line; std::getline(parts, line, '\n');) lines.push_back(line);
  // getline yields nothing for an empty text and drops the empty line after a final newline.
  // Adding it makes an "a" with a newline count as two lines and guarantees max_element an element
  // to point at.
  if (lines.empty() || text.ends_with('\n')) lines.emplace_back();
  const auto longest = std::max_element(lines.begin(), lines.end(),
                                        [](const auto& a, const auto& b) { return a.size() < b.size(); });
  TextInfo info;
  info.numberOfLines = static_cast<int>(lines.size());
  int size = 1;
  for (;; ++size) {
    info.lineSize = measureLine(*longest, fontName, size);
    if (info.lineSize.width >= dimension || info.lineSize.height >= dimension) break;
    if (size >= kLargestFontSize) {
      plat::logWarning("Text \"{}\" reaches no dimension {} below a font of {}", *longest, dimension,
                       kLargestFontSize);
      break;
    }
  }
  info.fontSize = static_cast<float>(size + 1);
  return info;
}

Image oZTextCreator::imageFromTextDataOfSize(const oZAddTextData& description, Size size) {
  const double larger = std::max(size.width, size.height);
  // One factor for both sides keeps the proportions: 6000 by 1500 gets 0.512 and becomes 3072 by
  // 768.
  const double factor = larger > kLargestLabelSide ? kLargestLabelSide / larger : 1;
  const Size frame{std::round(size.width * factor), std::round(size.height * factor)};
  // A very flat or narrow size can round to 0, and the bitmap is still asked for at least one
  // pixel each way.
  auto context =
      plat::graphics::BitmapContext::create(std::max(1, int(frame.width)), std::max(1, int(frame.height)));
  if (!context) return {};
  if (description.backgroundColor) {
    context->setFillColor(*description.backgroundColor);
    context->fillRect({0, 0, frame.width, frame.height});
  }
  // Shrinks to fit the width, as a label does, down to a tenth.
  const double nominal = frame.width * description.relFontSize;
  double fontSize = nominal;
  auto text = labelText(description, fontSize);
  // Each step scales the font by the overshoot and takes off 1 percent more: a font of 40
  // measuring 400 in a frame of 300 becomes 29.7. Once the floor of a tenth is reached the loop
  // condition ends the search, even if the text is still too wide.
  for (int step = 0; step < kLabelLines && fontSize > nominal * kLabelMinimumScale; ++step) {
    const Size measured = plat::graphics::TextLayout::measure(text);
    if (measured.width <= frame.width) break;
    fontSize = std::max(nominal * kLabelMinimumScale, fontSize * frame.width / measured.width * 0.99);
    text = labelText(description, fontSize);
  }
  const Size measured = plat::graphics::TextLayout::measure(text);
  // A text taller than the frame gets a negative offset, so it overflows equally above and below.
  plat::graphics::TextLayout::drawInRect(
      text, *context, {0, (frame.height - measured.height) / 2, frame.width, measured.height});
  return context->makeImage();
}

void oZTextCreator::colorTextImageWithTextData(oZImage& image, const oZTextData& record) {
  const std::array<int, 4> a{byteOf(record.red1), byteOf(record.green1), byteOf(record.blue1),
                             byteOf(record.alpha1)};
  std::array<int, 4> b{byteOf(record.red2), byteOf(record.green2), byteOf(record.blue2),
                       byteOf(record.alpha2)};
  // Keeping the first colour's red, green and blue lets glyph edges fade in alpha alone, without a
  // tint of the second colour.
  if (record.alpha2 < 0.1f) b = {a[0], a[1], a[2], 0};
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      uint8_t* pixel = image.getPixelY(x, y);
      // Read before the loop below overwrites the red channel. With 200 and 100 as a channel's two
      // values and a red of 51, the channel becomes (10200 + 20400) / 255 = 120.
      const int v = pixel[0];
      for (size_t c = 0; c < 4; ++c) pixel[c] = static_cast<uint8_t>((a[c] * v + b[c] * (255 - v)) / 255);
    }
  }
  image.forceDirty();
}

std::shared_ptr<oZImage> oZTextCreator::createBWTextForDataWithMaxDimension(const oZTextData& record,
                                                                            int maxDimension) {
  return createTextForDataWithMaxDimensionNeedsColor(record, maxDimension, false);
}

std::shared_ptr<oZImage> oZTextCreator::createTextForDataWithMaxDimension(const oZTextData& record,
                                                                          int maxDimension) {
  return createTextForDataWithMaxDimensionNeedsColor(record, maxDimension, true);
}

std::shared_ptr<oZImage> oZTextCreator::createTextForDataWithMaxDimensionNeedsColor(const oZTextData& record,
                                                                                    int maxDimension,
                                                                                    bool needsColor) {
  if (record.text.empty() || maxDimension < 1) return nullptr;
  const TextInfo info = getTextInfoForDimensionWithFontName(record.text, maxDimension, record.fontName);
  const double width = info.lineSize.width * kSideMargin;
  const double height = info.lineSize.height * info.numberOfLines * kSideMargin;
  if (width <= 0 || height <= 0) return nullptr;
  oZAddTextData description;
  description.text = record.text;
  description.alpha = 1;
  description.angle = 0;
  description.textColor = Color::white();
  description.shadowColor = Color::clear();
  description.borderThickness = 0;
  description.borderColor = Color::white();
  description.fontName = record.fontName;
  // imageFromTextDataOfSize multiplies this by the frame's width, which gives fontSize back and
  // lets the font shrink along with a reduced frame: 41 over a width of 480 starts at 20.5 when
  // the frame is cut to 240.
  description.relFontSize = static_cast<float>(info.fontSize / width);
  description.relOffset = {0, 0};
  description.relSize = {1, 1};
  description.shadowOffset = {0, 0};
  description.alignment = oZAddTextData::alignmentForNumber(record.alignment);
  description.backgroundColor = Color::black();
  const Image drawn = imageFromTextDataOfSize(description, {width, height});
  const double larger = std::max(drawn.size().width, drawn.size().height);
  if (larger <= 0) return nullptr;
  // Brings the larger side to maxDimension: a drawing 480 wide and 60 high with a maximum of 400
  // is scaled by 0.833 to about 400 by 50.
  auto image = oZImage::createWithImageWithScale(drawn, static_cast<float>(maxDimension / larger));
  if (image && needsColor) colorTextImageWithTextData(*image, record);
  return image;
}
