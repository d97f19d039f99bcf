/*
 * Paints the brush tip as one radial gradient centred in the view. Both source functions are asked
 * again at every draw, so a new size or softness shows once the owner has asked for display.
 */
#include "uikit/oZBrushSizeDisplayView.h"

#include <algorithm>

#include "core/oZAppData.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Gradient.h"

using plat::graphics::Color;

oZBrushSizeDisplayView::oZBrushSizeDisplayView(plat::Rect frame) : View(frame) {
  setBackgroundColor(Color::clear());
  setOpaque(false);
}

// A 20-point brush at softness 0.5 gives (10 - 1) * 0.5 = 4.5. A 1-point hard brush would give
// -0.5, which is raised to 0.
double oZBrushSizeDisplayView::coreRadius(double diameter, double softness) {
  return std::max(0.0, (diameter / 2 - 1) * (1 - softness));
}

Color oZBrushSizeDisplayView::previewColor() {
  const auto state = oZAppData::getAppData();
  return state->viewMaskMode() == 1 && state->viewOnlyLayer() ? Color{0, 1, 0, 1} : Color{1, 0, 0, 1};
}

void oZBrushSizeDisplayView::draw(plat::graphics::GraphicsContext& context) {
  if (!getBrushSize_ || !getSmoothness_) {
    plat::logError("oZBrushSizeDisplayView: drawn before its size and softness sources were set");
    return;
  }
  const double diameter = getBrushSize_();
  const double softness = getSmoothness_();
  const Color color = previewColor();
  const auto gradient = plat::graphics::Gradient::twoColors(color.withAlpha(0.6), color.withAlpha(0));
  const plat::Point centre{bounds().size.width / 2, bounds().size.height / 2};
  plat::graphics::GraphicsContext::StateSaver saver(context);
  // Extending the gradient before its start fills the core with the 0.6 alpha colour; otherwise
  // the middle would stay empty.
  context.drawRadialGradient(gradient, centre, coreRadius(diameter, softness), centre, diameter / 2,
                             plat::graphics::GradientExtend::DrawsBeforeStart);
}
