/*
 * Edits four tone curves by stacking one editor per channel and letting a selector pick which one
 * takes touches. Loading builds the editors and the selector, then scales the record's points into
 * curves_ and on into the editors. A drag runs the other way: the selected editor's curve is
 * copied into curves_, and all four are written to the record. Editors, curves, colours and record
 * accessors share one channel index, so their orders must match.
 */
#include "effects/stylise/oZCurveSettings.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "adjust/oZCurveControlView.h"
#include "core/oZUtility.h"
#include "effects/stylise/KPActiveFilterRecord.h"
#include "effects/stylise/oZFilterSettingsViewController.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/ui/SegmentedControl.h"

namespace ui = plat::ui;
using plat::Rect;
using plat::graphics::Color;

namespace {

constexpr double kAlphaIdle = 0.2;
constexpr Color kSelectorTint{0.83, 0.83, 0.83, 1};
constexpr Rect kCurveArea{10, 6, 250, 249};
constexpr Rect kSelectorArea{270, 6, 40, 249};
constexpr const char* kDots[oZCurveSettings::kChannels] = {"dotWhite", "dotRed", "dotGreen", "dotBlue"};
constexpr oZRGBAColor kColors[oZCurveSettings::kChannels] = {
    {{255, 255, 255, 255}}, {{255, 0, 0, 255}}, {{0, 255, 0, 255}}, {{0, 153, 255, 255}}};

// Pointers to the record's accessors, so that the loops below can reach a channel by index. The
// order is value, red, green, blue, as in kDots and kColors.
std::vector<int> (KPActiveFilterRecord::*const kGetters[oZCurveSettings::kChannels])() const = {
    &KPActiveFilterRecord::valueCurve, &KPActiveFilterRecord::redCurve, &KPActiveFilterRecord::greenCurve,
    &KPActiveFilterRecord::blueCurve};
void (KPActiveFilterRecord::*const kSetters[oZCurveSettings::kChannels])(const std::vector<int>&) = {
    &KPActiveFilterRecord::setValueCurve, &KPActiveFilterRecord::setRedCurve,
    &KPActiveFilterRecord::setGreenCurve, &KPActiveFilterRecord::setBlueCurve};

}  // namespace

void oZCurveSettings::viewDidLoad() {
  oZFilterSettings::viewDidLoad();
  // This view only lends its frame and resizing mask to the editors, which are added beside it and
  // not inside it. It takes no touches.
  containerView_ = ui::View::make<ui::View>(kCurveArea);
  containerView_->setBackgroundColor(Color::clear());
  containerView_->setUserInteractionEnabled(false);
  view()->addSubview(containerView_);
  segmentationContainerView_ = ui::View::make<ui::View>(kSelectorArea);
  segmentationContainerView_->setBackgroundColor(Color::clear());
  view()->addSubview(segmentationContainerView_);
  setupCurveView();
  setupSegmentationView();
  updateSliders();
}

void oZCurveSettings::setupCurveView() {
  const auto self = std::static_pointer_cast<oZCurveSettings>(shared_from_this());
  for (int i = 0; i < kChannels; ++i) {
    auto editor = ui::View::make<oZCurveControlView>(containerView_->frame());
    editor->setBackgroundColor(Color::clear());
    editor->setAutoresizingMask(containerView_->autoresizingMask());
    editor->setDelegate(std::static_pointer_cast<oZCurveControlViewDelegate>(self));
    editor->setAlpha(i == 0 ? 1 : kAlphaIdle);
    editor->setUserInteractionEnabled(i == 0);
    view()->addSubview(editor);
    // Each stored curve starts as a copy of the editor's own, so a channel whose record holds too
    // few points still has a curve to show and save.
    curves_[size_t(i)].copy(editor->theCurve());
    colors_[size_t(i)] = kColors[i];
    editor->setCurveColor(curves_[size_t(i)], colors_[size_t(i)]);
    curveViews_[size_t(i)] = editor;
  }
  currentCurveType_ = 0;
  view()->bringSubviewToFront(curveViews_[0]);
}

void oZCurveSettings::setupSegmentationView() {
  // The wide frame shares its centre with the area, so the quarter turn lands on it: centre (290,
  // 130.5) and size 249 x 40 become 40 x 249 at (270, 6).
  const Rect area = segmentationContainerView_->frame();
  // Laid out wide, then turned a quarter into a vertical selector.
  curveTypeSegments_ = ui::View::make<ui::SegmentedControl>(
      std::vector<std::string>{},
      Rect{area.midX() - area.height() / 2, area.midY() - area.width() / 2, area.height(), area.width()});
  for (int i = 0; i < kChannels; ++i)
    if (const auto dot = oZUtility::imageNamed(kDots[i]))
      curveTypeSegments_->insertSegmentWithImageAtIndex(*dot, i,
                                                        ui::SegmentedControl::ImageRendering::Original);
  curveTypeSegments_->setTintColor(kSelectorTint);
  curveTypeSegments_->setAutoresizingMask(segmentationContainerView_->autoresizingMask());
  curveTypeSegments_->setTransform(plat::AffineTransform::rotation(std::numbers::pi / 2));
  curveTypeSegments_->setSelectedSegmentIndex(0);
  // The panel owns the control and the control keeps this handler, so a strong capture would form
  // a cycle and neither would be freed.
  const std::weak_ptr<oZCurveSettings> weak = std::static_pointer_cast<oZCurveSettings>(shared_from_this());
  curveTypeSegments_->addTargetActionForControlEvents(
      this,
      [weak](ui::Control& control) {
        if (const auto self = weak.lock())
          self->channelTypeChanged(static_cast<ui::SegmentedControl&>(control).selectedSegmentIndex());
      },
      ui::ControlEventValueChanged);
  view()->addSubview(curveTypeSegments_);
}

// Dims and disables every editor first, then enables the chosen one, so exactly one is left taking
// touches. An index outside 0 to 3 changes nothing. The editors are redrawn from curves_, which
// already holds the drags because fillParams copies them on each move.
void oZCurveSettings::channelTypeChanged(int segment) {
  if (segment < 0 || segment >= kChannels) return;
  for (int i = 0; i < kChannels; ++i) {
    const auto& editor = curveViews_[size_t(i)];
    editor->setUserInteractionEnabled(false);
    editor->setAlpha(kAlphaIdle);
    editor->setCurveColor(curves_[size_t(i)], colors_[size_t(i)]);
  }
  currentCurveType_ = segment;
  const auto& chosen = curveViews_[size_t(segment)];
  chosen->setUserInteractionEnabled(true);
  chosen->setAlpha(1);
  view()->bringSubviewToFront(chosen);
}

double oZCurveSettings::editorScale() const {
  const auto& editor = curveViews_[0];
  return editor ? editor->editingHeight() / 255.0 : 1.0;
}

// Needs both a record and built editors, so it does nothing until setupCurveView has run.
void oZCurveSettings::updateSliders() {
  if (!mCurrentFilter || !curveViews_[0]) return;
  const double r = editorScale();
  for (int i = 0; i < kChannels; ++i) {
    const std::vector<int> points = ((*mCurrentFilter).*kGetters[i])();
    // Points are stored flat as x, y, x, y, so four numbers make the two points that a curve needs
    // at least. A shorter list leaves the channel's curve as it was.
    if (points.size() < 4) continue;
    auto& curve = curves_[size_t(i)];
    curve.removeAllPoints();
    for (size_t k = 0; k + 1 < points.size(); k += 2) curve.addPoint({r * points[k], r * points[k + 1]});
    curveViews_[size_t(i)]->setCurveColor(curve, colors_[size_t(i)]);
  }
}

void oZCurveSettings::fillParams() {
  // Copied before the record is checked, so the panel keeps the edit even when there is no record
  // to write.
  curves_[size_t(currentCurveType_)].copy(curveViews_[size_t(currentCurveType_)]->theCurve());
  if (!mCurrentFilter) return;
  const double range = editorScale();
  // Written as a negation so that NaN is caught along with zero and negative values. Dividing by
  // such a range would give coordinates that cannot be rounded to levels.
  if (!(range > 0) || !std::isfinite(range)) {
    plat::logError("The curve editors have no range ({}); the curves are not stored", range);
    return;
  }
  const double s = 1 / range;
  for (int i = 0; i < kChannels; ++i) {
    const oZCurve& curve = curves_[size_t(i)];
    std::vector<int> points;
    for (int k = 0; k < curve.getControlPointCount(); ++k) {
      const plat::Point p = curve.getControlPoint(k);
      points.push_back(int(std::lround(p.x * s)));
      points.push_back(int(std::lround(p.y * s)));
    }
    ((*mCurrentFilter).*kSetters[i])(points);
  }
}

// The host wants a shared pointer, so the editor's reference is matched against curveViews_ to
// find its owner.
void oZCurveSettings::curveControlViewStart(oZCurveControlView& editor) {
  const auto host = parentController();
  if (!host) return;
  for (const auto& candidate : curveViews_)
    if (candidate.get() == &editor) host->hideAllBut(candidate);
}

void oZCurveSettings::curveControlViewMove(oZCurveControlView&) {
  fillParams();
  tellChanging();
}

// The last position is written before the delegate hears anything, and the changing call comes
// before the final changed call.
void oZCurveSettings::curveControlViewEnd(oZCurveControlView&) {
  if (const auto host = parentController()) host->unhide();
  fillParams();
  tellChanging();
  tellChanged();
}

// Only brings the hidden views back; moves made before the cancel are already in the record.
void oZCurveSettings::curveControlViewCancel(oZCurveControlView&) {
  if (const auto host = parentController()) host->unhide();
}
