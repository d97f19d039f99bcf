/*
 * Adapts the paint pass to cloning by overriding its hooks. Each dictionary first sets offset,
 * source point and flips on the painter and then yields the touch, if there is one. Before a
 * stroke, a changed canvas zoom rebuilds the working target and carries the painter's state
 * across.
 */
#include "brushes/KPCloneFilter.h"

#include "brushes/KPBezierPainter.h"
#include "brushes/KPHeldMoves.h"
#include "core/KPFormatUtil.h"
#include "gpu/KPChangedRegion.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "platform/gpu/GpuTypes.h"

KPCloneFilter::KPCloneFilter(std::shared_ptr<KPMetalContext> context) : KPPaintFilter(std::move(context)) {}

int32_t KPCloneFilter::painterType() const {
  return KPBezierPainter::kBrushTypeClone;
}

uint32_t KPCloneFilter::foldWriteMask() const {
  namespace ColorWriteMask = plat::gpu::ColorWriteMask;
  return ColorWriteMask::Red | ColorWriteMask::Green | ColorWriteMask::Blue;
}

std::optional<KPPaintFilter::Touch> KPCloneFilter::touchFromParams(const plat::Value& params) {
  // The clone settings are applied before "brushType" is looked for, so a dictionary without a
  // touch still updates the painter.
  if (!params.contains("cloneDelta") || !params.contains("clonePoint")) return std::nullopt;
  mImagePainter->setCloneDelta(KPFormatUtil::pointFromArray(params["cloneDelta"]));
  mImagePainter->setClonePoint(KPFormatUtil::pointFromArray(params["clonePoint"]));
  mImagePainter->setCloneFlipH(params["cloneFlipH"].asBool());
  mImagePainter->setCloneFlipV(params["cloneFlipV"].asBool());
  if (!params.contains("brushType")) return std::nullopt;
  return Touch{KPFormatUtil::pointFromArray(params["brushPoint"]), params["brushCount"].asInt(),
               params["brushType"].asInt(-1), KPHeldMoves::pointsFromParams(params)};
}

float KPCloneFilter::pointSizeToScreenSizeFor(float brushZoom, plat::Size viewSize,
                                              const oZBlendInfo& blendInfo) const {
  return widthPointSizeToScreenSize(brushZoom, viewSize, blendInfo);
}

void KPCloneFilter::setStrokeParams() {
  // The base runs first, so whatever colour map it leaves is replaced by none.
  KPPaintFilter::setStrokeParams();
  mImagePainter->setColorMap(nullptr);
}

void KPCloneFilter::prepareStroke() {
  const float zoom = canvasZoom();
  // The first stroke only records the zoom. After a stroke at 1.0, one at 2.0 rebuilds the target,
  // and further strokes at 2.0 return early.
  if (!mLastZoomScale) mLastZoomScale = zoom;
  if (zoom == *mLastZoomScale) return;
  // A painter made anew keeps what the pass holds; clone offset and flips
  // come with the next dictionary.
  const auto old = mImagePainter;
  createRenderTarget();
  mImagePainter->setCloneDelta(old->cloneDelta());
  mImagePainter->setClonePoint(old->clonePoint());
  mImagePainter->setCloneFlipH(old->cloneFlipH());
  mImagePainter->setCloneFlipV(old->cloneFlipV());
  mImagePainter->updateBrush(old->zoomScale());
  mImagePainter->setPointSizeToScreenSize(old->pointSizeToScreenSize());
  mLastZoomScale = zoom;
  KPChangedRegion::currentLayer().addEverything();
}

void KPCloneFilter::setBakeSource(bool baking) {
  // The source stays set until the next call, so a bake has to be followed by a call with false,
  // or live strokes would go on sampling the base.
  mImagePainter->updateBrushSourceImage(baking ? mSourceImage : mAbsorberTarget);
}
