/*
 * Carries the four curves between the adjustment's point lists and the on-screen editors, with
 * curves_ as the copy in the middle. syncSliders() loads the lists into curves_ and the editors;
 * during a touch updateParams() takes the edited curve out of its editor and rewrites the lists
 * before the host is told. Both directions use redScale(), so the order of reading and changing
 * curves_[1] matters.
 */
#include "adjust/KPAdjustCurveExtension.h"

#include <cmath>

#include "adjust/KPLayerAdjustCurve.h"
#include "adjust/oZCurveControlView.h"
#include "features/KPToolSettingsDelegate.h"
#include "platform/foundation/Log.h"

using plat::Rect;
namespace ui = plat::ui;

namespace {

constexpr double kWidth = 375;
constexpr Rect kContainer{15, 0, 345, KPAdjustCurveExtension::kHeight};
constexpr std::array<oZRGBAColor, 4> kColors{
    {{{255, 255, 255, 255}}, {{255, 0, 0, 255}}, {{0, 255, 0, 255}}, {{0, 153, 255, 255}}}};
constexpr std::array<std::vector<double> KPLayerAdjustCurve::*, 4> kLists{
    &KPLayerAdjustCurve::valuePoints, &KPLayerAdjustCurve::redPoints, &KPLayerAdjustCurve::greenPoints,
    &KPLayerAdjustCurve::bluePoints};

// Two numbers make a point and a curve needs two points: {0, 0, 255, 255} passes, {0, 0} and a
// list of five do not.
bool loadable(const std::vector<double>& list) {
  return list.size() >= 4 && list.size() % 2 == 0;
}

}  // namespace

void KPAdjustCurveExtension::loadView() {
  auto root = ui::View::make<ui::View>(Rect{0, 0, kWidth, kHeight});
  containerView_ = ui::View::make<ui::View>(kContainer);
  containerView_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin |
                                      ui::AutoresizingFlexibleRightMargin);
  root->addSubview(containerView_);
  setView(root);
}

void KPAdjustCurveExtension::viewDidLoad() {
  KPToolExtendedSettings::viewDidLoad();
  setupCurveView();
}

void KPAdjustCurveExtension::setupCurveView() {
  containerView_->setBackgroundColor(plat::graphics::Color::clear());
  // The frame, not the bounds: the editors go into the root view beside the container, so they
  // need its offset of 15.
  const Rect frame = containerView_->frame();
  auto self = std::static_pointer_cast<KPAdjustCurveExtension>(shared_from_this());
  const std::shared_ptr<oZCurveControlViewDelegate> asDelegate(
      self, static_cast<oZCurveControlViewDelegate*>(this));
  for (size_t k = 0; k < 4; ++k) {
    views_[k] = ui::View::make<oZCurveControlView>(frame);
    views_[k]->setBackgroundColor(plat::graphics::Color::clear());
    views_[k]->setAutoresizingMask(containerView_->autoresizingMask());
    views_[k]->setDelegate(asDelegate);
    views_[k]->setAlpha(k == 0 ? 1.0 : kInactiveAlpha);
    views_[k]->setUserInteractionEnabled(k == 0);
    view()->addSubview(views_[k]);
  }
  for (size_t k = 0; k < 4; ++k) {
    curves_[k].copy(views_[0]->theCurve());
    views_[k]->setCurveColor(curves_[k], kColors[k]);
  }
  view()->bringSubviewToFront(views_[0]);
}

KPLayerAdjustCurve* KPAdjustCurveExtension::kind() const {
  return dynamic_cast<KPLayerAdjustCurve*>(adjust().get());
}

float KPAdjustCurveExtension::redScale() const {
  const double last = curves_[1].getControlPointCount() > 0 ? curves_[1].getLastControlPoint().x : 0;
  if (last > 0) return float(last);
  plat::logWarning("The red curve ends at x {}; the editing height sets the curve scale", last);
  return float(views_[0]->editingHeight());
}

void KPAdjustCurveExtension::syncSliders() {
  auto* curve = kind();
  if (!curve || !isViewLoaded()) return;
  // Taken once, before the loop empties and refills the red curve, so that all four channels load
  // at one scale. With red ending at x 200, a stored 64 becomes 64 x 200 / 255, about 50.2.
  const float k = redScale() / 255.0f;
  for (size_t c = 0; c < 4; ++c) {
    const auto& list = curve->*kLists[c];
    if (!loadable(list)) continue;
    curves_[c].removeAllPoints();
    for (size_t i = 0; i + 1 < list.size(); i += 2)
      curves_[c].addPoint({double(k * float(int64_t(list[i]))), double(k * float(int64_t(list[i + 1])))});
    views_[c]->setCurveColor(curves_[c], kColors[c]);
  }
  currentChannelChanged(curve->currentChannel);
}

// Dims and locks all four first, so a channel outside 0..3 leaves none editable.
void KPAdjustCurveExtension::currentChannelChanged(int64_t channel) {
  for (size_t k = 0; k < 4; ++k) {
    views_[k]->setUserInteractionEnabled(false);
    views_[k]->setAlpha(kInactiveAlpha);
    views_[k]->setCurveColor(curves_[k], kColors[k]);
  }
  if (channel < 0 || channel > 3) return;
  const auto& active = views_[size_t(channel)];
  active->setUserInteractionEnabled(true);
  active->setAlpha(1);
  view()->bringSubviewToFront(active);
}

void KPAdjustCurveExtension::updateParams() {
  auto* curve = kind();
  if (!curve) return;
  if (curve->currentChannel >= 0 && curve->currentChannel <= 3) {
    const size_t c = size_t(curve->currentChannel);
    // Only the current editor takes touches, so only its curve can be newer than curves_. The view
    // must be loaded, as views_ is read unchecked.
    curves_[c].copy(views_[c]->theCurve());
  }
  // Read after the copy, so a red curve being dragged sets the scale with its new end, and a
  // positive end is then stored as x 255. With that end at 200, x 50 becomes 63.75 and is stored
  // as 64.
  const float k = 255.0f / redScale();
  for (size_t c = 0; c < 4; ++c) {
    std::vector<double> list;
    for (int32_t i = 0; i < curves_[c].getControlPointCount(); ++i) {
      const plat::Point p = curves_[c].getControlPoint(i);
      list.push_back(double(std::lround(float(p.x * double(k)))));
      list.push_back(double(std::lround(float(p.y * double(k)))));
    }
    curve->*kLists[c] = std::move(list);
  }
}

void KPAdjustCurveExtension::curveControlViewStart(oZCurveControlView& view) {
  for (const auto& editor : views_)
    if (editor.get() == &view) hideAllBut(editor);
}

void KPAdjustCurveExtension::curveControlViewMove(oZCurveControlView&) {
  updateParams();
  if (const auto host = delegate()) host->toolSettingsParamsChanging();
}

void KPAdjustCurveExtension::curveControlViewEnd(oZCurveControlView&) {
  unhide();
  updateParams();
  if (const auto host = delegate()) host->toolSettingsParamsChanged();
}

// The lists keep what the last move wrote, and no changed report follows.
void KPAdjustCurveExtension::curveControlViewCancel(oZCurveControlView&) {
  unhide();
}
