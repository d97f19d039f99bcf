#pragma once

// A swatch of the Colors source: a rounded frame, the gradient in the shape
// of its output-size preset, the preset's name (or "w : h") along the bottom
// and, for a pixel-size preset, its glyph in a small box. The selected swatch
// is tinted in the scheme colour and shows the "more" mark that says a second
// tap edits the size.

#include <memory>

#include "core/oZColorFunctions.h"
#include "platform/graphics/Color.h"
#include "platform/ui/CollectionViewCell.h"
#include "transform/KPAspectInfo.h"

namespace plat::ui {
class ImageView;
class Label;
}  // namespace plat::ui
class oZGradientView;

class KPPatternCell : public plat::ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "KPPreviewViewCellIdentifier";
  static constexpr double kLabelHeight = 25;

  void setSelected(bool selected) override;
  int gradientType() const { return gradientType_; }
  void setGradientType(int type);
  void setColor1(const plat::graphics::Color& color);
  void setColor2(const plat::graphics::Color& color);
  const KPAspectInfo& aspectInfo() const { return aspectInfo_; }
  void setAspectInfo(const KPAspectInfo& info);

  const std::shared_ptr<oZGradientView>& gradientView() const { return gradientView_; }
  const std::shared_ptr<plat::ui::Label>& nameLabel() const { return mNameLabel; }
  const std::shared_ptr<plat::ui::View>& iconContainerView() const { return mIconContainerView; }
  const std::shared_ptr<plat::ui::ImageView>& ellipsisView() const { return mEllipsisView; }

 protected:
  explicit KPPatternCell(plat::Rect frame = {});
  void layoutSubviews() override;

 private:
  void initialize();
  void shapeGradientView();

  std::shared_ptr<plat::ui::View> mBaseView;
  std::shared_ptr<plat::ui::View> mGradientContainer;
  std::shared_ptr<plat::ui::ImageView> mIconImageView;
  std::shared_ptr<plat::ui::Label> mNameLabel;
  plat::Rect mOriginalBaseRect;
  std::shared_ptr<plat::ui::ImageView> mEllipsisView;
  std::shared_ptr<plat::ui::View> mIconContainerView;
  int gradientType_ = 0;
  KPAspectInfo aspectInfo_{1, 1};
  std::shared_ptr<oZGradientView> gradientView_;
};
