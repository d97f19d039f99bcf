#pragma once

// A cell of the shape panel's grid: a preview of one shape kind over its
// caption ("SH1" ... "SH61"). The preview draws a copy of the given shape
// whose stroke follows the selection (the scheme's primary colour when
// selected, white otherwise); the preview turns with the interface
// orientation (a quarter turn one way in orientation 3, upright in 1, a
// quarter turn the other way otherwise).

#include <cstdint>
#include <memory>

#include "platform/ui/CollectionViewCell.h"

namespace plat::ui {
class Label;
}
class KPShapeData;
class KPShapePreview;

class KPShapeToolCell : public plat::ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "KPShapeToolCell";
  static constexpr plat::Rect kNominalFrame{0, 0, 60, 59};
  static constexpr double kPreviewTop = 3;
  static constexpr double kLabelHeight = 13;
  static constexpr double kLabelBottomGap = 3;
  static constexpr double kPreviewAlpha = 0.85;

  void initialize();
  void setShapeData(const std::shared_ptr<KPShapeData>& data);
  void setSelected(bool selected) override;
  void setOrientation(int64_t orientation);
  void setExpandedCell(bool expanded);

  const std::shared_ptr<plat::ui::Label>& label() const { return label_; }
  int64_t orientation() const { return orientation_; }
  bool expandedCell() const { return expandedCell_; }
  const std::shared_ptr<KPShapeData>& shapeData() const { return shapeData_; }
  const std::shared_ptr<KPShapePreview>& shapeView() const { return shapeView_; }
  const std::shared_ptr<KPShapeData>& dataInternal() const { return dataInternal_; }
  const std::shared_ptr<plat::ui::View>& baseView() const { return mBaseView; }

 protected:
  explicit KPShapeToolCell(plat::Rect frame = kNominalFrame);

 private:
  void showStroke();

  std::shared_ptr<KPShapeData> shapeData_;
  std::shared_ptr<KPShapeData> dataInternal_;
  std::shared_ptr<KPShapePreview> shapeView_;
  std::shared_ptr<plat::ui::Label> label_;
  std::shared_ptr<plat::ui::View> mBaseView;
  plat::Rect mOriginalBaseRect;
  int64_t orientation_ = 1;
  bool expandedCell_ = false;
};
