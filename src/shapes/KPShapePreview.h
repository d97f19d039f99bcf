#pragma once

// A small view drawing one shape centred and scaled into its bounds: the
// square of the smaller side of the bounds inset by 3 points, centred in
// the full bounds, through the painter of the shape's tool ID. It keeps its
// own copy of the shape; nothing is drawn without one. Main thread only.

#include <memory>

#include "platform/ui/View.h"

class KPShapeData;

class KPShapePreview : public plat::ui::View {
 public:
  static constexpr double kInset = 3;

  // Keeps a copy of the shape (later changes to the caller's object do not
  // show) and asks for a redraw.
  void drawWithShapeData(const KPShapeData& shape);
  const std::shared_ptr<KPShapeData>& data() const { return data_; }
  // Does not ask for a redraw.
  void setData(std::shared_ptr<KPShapeData> data) { data_ = std::move(data); }

  // Where a shape is drawn within bounds of that size.
  static plat::Rect drawingSquare(plat::Size bounds);

 protected:
  explicit KPShapePreview(plat::Rect frame = {}) : View(frame) {}
  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;

 private:
  std::shared_ptr<KPShapeData> data_;
};
