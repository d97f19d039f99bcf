/*
 * Draws a button from per-state tables of titles, colours, images and backgrounds, with lookup
 * choosing the entry for a state. layoutContent is the one place that positions image and title;
 * the rectangle getters, the font fitting and draw all go through it, so they agree. Nothing is
 * cached: each call measures the current title again, and the setters only store a value and ask
 * for a redraw.
 */
#include "platform/ui/Button.h"
#include "platform/ui/ViewRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/graphics/TextLayout.h"

namespace plat::ui {

namespace {

// Negative insets enlarge the rectangle, and insets larger than it give a negative width or
// height.
Rect inset(const Rect& rect, const EdgeInsets& insets) {
  return {rect.x() + insets.left, rect.y() + insets.top, rect.width() - insets.left - insets.right,
          rect.height() - insets.top - insets.bottom};
}

graphics::AttributedString titleText(const std::string& title, const graphics::Font& font,
                                     const graphics::Color& color) {
  graphics::TextAttributes attributes;
  attributes.font = font;
  attributes.foregroundColor = color;
  return graphics::AttributedString(title, attributes);
}

}  // namespace

// Redraw content mode is set because the drawing is laid out from the bounds, so an old picture
// stretched to a new size would be wrong.
Button::Button(ButtonType type, Rect frame)
    : Control(frame), type_(type), font_(graphics::Font::systemFont(type == ButtonType::System ? 15 : 17)) {
  setContentMode(ContentMode::Redraw);
  if (type == ButtonType::System) templateImages_ = true;
}

// The first key with an entry wins. For highlighted and selected together, with entries for
// selected and normal only, the combined mask misses, highlighted misses, and the selected entry
// is returned. The result is empty only when normal has no entry either.
template <typename T>
std::optional<T> Button::lookup(const std::map<uint32_t, T>& table, uint32_t state) {
  // The exact state, then each of its flags by how much they tell, then normal.
  std::vector<uint32_t> keys{state};
  for (uint32_t flag : {ControlStateDisabled, ControlStateHighlighted, ControlStateSelected}) {
    if (state & flag) keys.push_back(flag);
  }
  keys.push_back(ControlStateNormal);
  for (uint32_t key : keys) {
    if (auto found = table.find(key); found != table.end()) return found->second;
  }
  return std::nullopt;
}

// No title removes the entry, so the state falls back to another one. An empty string is stored as
// an entry of its own: it stops the fallback and the state shows no title.
void Button::setTitleForState(std::optional<std::string> title, uint32_t state) {
  if (title) {
    titles_[state] = *title;
  } else {
    titles_.erase(state);
  }
  setNeedsDisplay();
}

std::optional<std::string> Button::titleForState(uint32_t state) const {
  return lookup(titles_, state);
}

void Button::setTitleColorForState(std::optional<graphics::Color> color, uint32_t state) {
  if (color) {
    titleColors_[state] = *color;
  } else {
    titleColors_.erase(state);
  }
  setNeedsDisplay();
}

graphics::Color Button::titleColorForState(uint32_t state) const {
  // A colour found in the table is returned as it is, even when it came from the normal entry, so
  // the dimming below applies only to the tint of a system button.
  if (auto color = lookup(titleColors_, state)) return *color;
  if (type_ == ButtonType::Custom) return graphics::Color::white();
  graphics::Color tint = tintColor();
  // The factors multiply: a tint of alpha 1 that is both disabled and highlighted ends at 0.07.
  if (state & ControlStateDisabled) tint.alpha *= 0.35;
  if (state & ControlStateHighlighted) tint.alpha *= 0.2;
  return tint;
}

void Button::setImageForState(std::optional<graphics::Image> image, uint32_t state) {
  if (image) {
    images_[state] = *image;
  } else {
    images_.erase(state);
  }
  setNeedsDisplay();
}

std::optional<graphics::Image> Button::imageForState(uint32_t state) const {
  return lookup(images_, state);
}

void Button::setBackgroundImageForState(std::optional<graphics::Image> image, uint32_t state) {
  if (image) {
    backgroundImages_[state] = *image;
  } else {
    backgroundImages_.erase(state);
  }
  setNeedsDisplay();
}

std::optional<graphics::Image> Button::backgroundImageForState(uint32_t state) const {
  return lookup(backgroundImages_, state);
}

void Button::setTitleFont(const graphics::Font& font) {
  font_ = font;
  setNeedsDisplay();
}

void Button::setTitleAdjustsFontSizeToFitWidth(bool adjusts, double minimumScaleFactor) {
  titleAdjustsToFit_ = adjusts;
  // Keeping the scale within 0 and 1 means fitting can shrink the title font but not enlarge it.
  titleMinimumScale_ = std::clamp(minimumScaleFactor, 0.0, 1.0);
  setNeedsDisplay();
}

graphics::Font Button::drawnTitleFont() const {
  const std::string title = currentTitle();
  if (!titleAdjustsToFit_ || title.empty()) return font_;
  Rect imageArea, titleArea;
  layoutContent(imageArea, titleArea);
  const double width = graphics::TextLayout::measure(titleText(title, font_, graphics::Color::black())).width;
  if (width <= titleArea.width() || width <= 0) return font_;
  // A title 200 wide in an area of 120 gets scale 0.6, so a 17 point font is drawn at 10.2. In an
  // area of 60 the ratio 0.3 is raised to the default minimum of 0.5, and truncation in draw deals
  // with the rest.
  const double scale = std::max(titleMinimumScale_, titleArea.width() / width);
  return font_.withSize(font_.pointSize() * scale);
}

void Button::tintColorDidChange() {
  setNeedsDisplay();
}

void Button::setImagesAreTemplates(bool templates) {
  templateImages_ = templates;
  setNeedsDisplay();
}

void Button::setContentEdgeInsets(EdgeInsets insets) {
  contentInsets_ = insets;
  setNeedsDisplay();
}

void Button::setTitleEdgeInsets(EdgeInsets insets) {
  titleInsets_ = insets;
  setNeedsDisplay();
}

void Button::setImageEdgeInsets(EdgeInsets insets) {
  imageInsets_ = insets;
  setNeedsDisplay();
}

void Button::setAdjustsImageWhenHighlighted(bool adjusts) {
  adjustsImageWhenHighlighted_ = adjusts;
  setNeedsDisplay();
}

Size Button::titleSize() const {
  const std::string title = currentTitle();
  if (title.empty()) return {};
  // Measures in the full title font, not in drawnTitleFont, which calls layoutContent and so this
  // method, and would recurse without end. Colour plays no part in the size.
  return graphics::TextLayout::measure(titleText(title, font_, graphics::Color::black()));
}

Size Button::imageSize() const {
  const auto image = currentImage();
  return image ? image->size() : Size{};
}

// Image then title side by side, centred together in the content area;
// each is then moved by its own insets, and the title shrinks to fit.
void Button::layoutContent(Rect& imageRect, Rect& titleRect) const {
  const Rect content = inset(bounds(), contentInsets_);
  const Size image = imageSize();
  Size title = titleSize();
  // The title gives way to the image: with content 100 wide, an image of 30 and a title of 90, the
  // title gets 70. An image wider than the content leaves the title no width and sticks out
  // equally on both sides.
  title.width = std::min(title.width, std::max(0.0, content.width() - image.width));
  const double left = content.x() + (content.width() - image.width - title.width) / 2;
  // Insets act after centring, so moving one part does not shift the other. Left 4 with right -4
  // moves the image 4 to the right at the same size.
  imageRect = inset({left, content.midY() - image.height / 2, image.width, image.height}, imageInsets_);
  titleRect =
      inset({left + image.width, content.midY() - title.height / 2, title.width, title.height}, titleInsets_);
}

Rect Button::imageRect() const {
  Rect image, title;
  layoutContent(image, title);
  return image;
}

Rect Button::titleRect() const {
  Rect image, title;
  layoutContent(image, title);
  return title;
}

Size Button::sizeThatFits(Size) const {
  const Size image = imageSize();
  const Size title = titleSize();
  // Only the content insets count here; image and title insets do not add to the size. Rounding up
  // keeps a fractional title width from being cut short.
  return {std::ceil(image.width + title.width + contentInsets_.left + contentInsets_.right),
          std::ceil(std::max(image.height, title.height) + contentInsets_.top + contentInsets_.bottom)};
}

void Button::sizeToFit() {
  setFrame({frame().origin, sizeThatFits({})});
}

std::string Button::accessibilityLabel() const {
  const std::string own = View::accessibilityLabel();
  return own.empty() ? currentTitle() : own;
}

void Button::setImageContentMode(ContentMode mode) {
  imageContentMode_ = mode;
  setNeedsDisplay();
}

Rect Button::imageDrawingRect(const Rect& imageArea, Size imageSize) const {
  if (imageContentMode_ != ContentMode::ScaleAspectFit) return imageArea;
  const Rect content = inset(bounds(), contentInsets_);
  // Fits the image into the overlap of its own area and the content. A 100 by 100 image without a
  // title in a 44 by 44 content area spans -28 to 72, is cut to 0 to 44, and is then scaled into
  // that square.
  const double left = std::max(imageArea.minX(), content.minX());
  const double top = std::max(imageArea.minY(), content.minY());
  const double right = std::min(imageArea.maxX(), content.maxX());
  const double bottom = std::min(imageArea.maxY(), content.maxY());
  if (right <= left || bottom <= top) return {};
  return ViewRenderer::contentRect(imageSize, {left, top, right - left, bottom - top},
                                   ContentMode::ScaleAspectFit);
}

void Button::draw(graphics::GraphicsContext& context) {
  const uint32_t current = state();
  if (auto background = backgroundImageForState(current)) context.drawImage(*background, bounds());
  Rect imageArea, titleArea;
  layoutContent(imageArea, titleArea);
  if (auto image = imageForState(current)) {
    // Scoped to the image, so the pressed alpha does not carry over to the title drawn after it.
    graphics::GraphicsContext::StateSaver saver(context);
    // Only images without a highlighted one of their own darken when pressed.
    if ((current & ControlStateHighlighted) && adjustsImageWhenHighlighted_ &&
        !images_.contains(ControlStateHighlighted)) {
      context.setAlpha(0.5);
    }
    context.drawImage(templateImages_ ? image->tintedAsTemplate(tintColor()) : *image,
                      imageDrawingRect(imageArea, image->size()));
  }
  const std::string title = currentTitle();
  if (!title.empty()) {
    graphics::AttributedString text = titleText(title, drawnTitleFont(), titleColorForState(current));
    graphics::ParagraphStyle paragraph;
    paragraph.alignment = graphics::TextAlignment::Center;
    paragraph.lineBreakMode = graphics::LineBreakMode::TruncatingMiddle;
    text.setParagraphStyle(paragraph);
    graphics::TextLayout::drawInRect(text, context, titleArea);
  }
}

}  // namespace plat::ui
