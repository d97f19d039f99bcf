#pragma once

// One square cell of the vertical list: a thumbnail on a black rounded
// base, an optional caption over its lower part, and optional views of the
// list's delegate over it and behind it. The selected look shows a rim of
// the scheme colour around the thumbnail, the highlighted look an orange
// one. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace plat::ui {
class ImageView;
class Label;
}  // namespace plat::ui

class oZVListCell : public plat::ui::View {
 public:
  static constexpr double kThumbnailInset = 4;
  static constexpr double kCaptionImageShare = 0.7;
  static constexpr double kLookDuration = 0.15;

  ~oZVListCell() override;

  // A new thumbnail view on the bounds inset by 4 (shortened under a caption
  // when textBelowImage is set).
  void setupImage(const plat::graphics::Image& image);
  // Frames the checkerboard to the thumbnail's aspect-fit rectangle.
  void resizeCheckboardView();
  // No text: no caption, and the thumbnail takes the full bounds.
  void setupText(const std::optional<std::string>& text);
  void setupCustomView(const std::shared_ptr<plat::ui::View>& view);
  void setupCustomSelectionView(const std::shared_ptr<plat::ui::View>& view);
  void setSelected(bool selected);
  void setHighlighted(bool highlighted);

  bool textBelowImage() const { return textBelowImage_; }
  void setTextBelowImage(bool value) { textBelowImage_ = value; }
  bool selected() const { return selected_; }
  bool highlighted() const { return highlighted_; }
  const std::shared_ptr<plat::ui::View>& checkboardView() const { return checkboardView_; }
  const std::shared_ptr<plat::ui::ImageView>& iconView() const { return iconView_; }
  const std::shared_ptr<plat::ui::Label>& labelView() const { return labelView_; }
  const std::shared_ptr<plat::ui::View>& customView() const { return customView_; }
  const std::shared_ptr<plat::ui::View>& customSelectionView() const { return customSelectionView_; }

 protected:
  using View::View;
  oZVListCell() = default;

 private:
  plat::Rect insetBounds() const;
  void animateBackground(const plat::graphics::Color& color);

  int inflateSize_ = 0;
  bool textBelowImage_ = false;
  bool selected_ = false;
  bool highlighted_ = false;
  std::shared_ptr<plat::ui::View> checkboardView_;
  std::shared_ptr<plat::ui::ImageView> iconView_;
  std::shared_ptr<plat::ui::Label> labelView_;
  std::shared_ptr<plat::ui::View> customView_;
  std::shared_ptr<plat::ui::View> customSelectionView_;
};
