#pragma once

// A control with a title and an image per state (normal, highlighted,
// selected, disabled; a state without its own falls back to normal), a
// background image, insets for content, title and image, and a tint that
// colours template images and, for system buttons, the title. The image
// sits left of the title; both are centred in the content rectangle.

#include <map>
#include <optional>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"
#include "platform/ui/ViewTypes.h"

namespace plat::ui {

enum class ButtonType { Custom, System };

class Button : public Control {
 public:
  ButtonType buttonType() const { return type_; }

  void setTitleForState(std::optional<std::string> title, uint32_t state);
  std::optional<std::string> titleForState(uint32_t state) const;
  void setTitleColorForState(std::optional<graphics::Color> color, uint32_t state);
  graphics::Color titleColorForState(uint32_t state) const;
  void setImageForState(std::optional<graphics::Image> image, uint32_t state);
  std::optional<graphics::Image> imageForState(uint32_t state) const;
  void setBackgroundImageForState(std::optional<graphics::Image> image, uint32_t state);
  std::optional<graphics::Image> backgroundImageForState(uint32_t state) const;
  // What the current state shows.
  std::string currentTitle() const { return titleForState(state()).value_or(""); }
  std::optional<graphics::Image> currentImage() const { return imageForState(state()); }

  const graphics::Font& titleFont() const { return font_; }
  void setTitleFont(const graphics::Font& font);
  // As a label's adjustsFontSizeToFitWidth: a title wider than its room is
  // drawn in a smaller font, down to `minimumScaleFactor` of the title font,
  // before it is truncated. Off by default.
  void setTitleAdjustsFontSizeToFitWidth(bool adjusts, double minimumScaleFactor = 0.5);
  // The font the current title is drawn in.
  graphics::Font drawnTitleFont() const;
  // Images are drawn as silhouettes in the tint colour (the view's, which it
  // inherits unless set).
  bool imagesAreTemplates() const { return templateImages_; }
  void setImagesAreTemplates(bool templates);
  EdgeInsets contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(EdgeInsets insets);
  EdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(EdgeInsets insets);
  EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(EdgeInsets insets);
  // How the image fills its rectangle; with ScaleAspectFit a large image is also
  // kept inside the content rectangle.
  ContentMode imageContentMode() const { return imageContentMode_; }
  void setImageContentMode(ContentMode mode);
  bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
  void setAdjustsImageWhenHighlighted(bool adjusts);

  // Where the image and title go in the bounds.
  Rect imageRect() const;
  Rect titleRect() const;
  Size sizeThatFits(Size) const;
  void sizeToFit();

  std::string accessibilityLabel() const override;
  bool drawsContent() const override { return true; }
  void draw(graphics::GraphicsContext& context) override;

 protected:
  explicit Button(ButtonType type = ButtonType::Custom, Rect frame = {});

  void tintColorDidChange() override;

 private:
  template <typename T>
  static std::optional<T> lookup(const std::map<uint32_t, T>& table, uint32_t state);
  Size titleSize() const;
  Size imageSize() const;
  void layoutContent(Rect& imageRect, Rect& titleRect) const;
  Rect imageDrawingRect(const Rect& imageArea, Size imageSize) const;

  ButtonType type_;
  std::map<uint32_t, std::string> titles_;
  std::map<uint32_t, graphics::Color> titleColors_;
  std::map<uint32_t, graphics::Image> images_;
  std::map<uint32_t, graphics::Image> backgroundImages_;
  graphics::Font font_;
  bool titleAdjustsToFit_ = false;
  double titleMinimumScale_ = 0.5;
  bool templateImages_ = false;
  ContentMode imageContentMode_ = ContentMode::ScaleToFill;
  EdgeInsets contentInsets_;
  EdgeInsets titleInsets_;
  EdgeInsets imageInsets_;
  bool adjustsImageWhenHighlighted_ = true;
};

}  // namespace plat::ui
