/*
 * Runs a gradient editor: stops() hands out the position and colour lists, and a one-row image
 * painted from them is both the visible bar and the source of a new stop's colour. Touches, the
 * long-press menu and the colour picker change the lists, after which image and views are brought
 * up to date. Positions hold inner stops only, while colours include both ends, four numbers a
 * stop, so inner stop i has its colour at 4 * i + 4. movingSliderIndex_ counts inner stops from 0;
 * editingSliderIndex_ and mContextMenuIndex_ count the left end as 0. loadView must run before
 * loadStopEditor.
 */
#include "adjust/KPAdjustStopsSettings.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/Invariant.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/KPColorPicker.h"
#include "uikit/KPLinearGradientMaker.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZSlider.h"

using plat::Point;
using plat::Rect;
using plat::graphics::Color;
namespace ui = plat::ui;

namespace {

// The bar spans the panel, so a drag's fraction of the panel is the stop's
// place on the bar.
constexpr double kBarTop = KPToolSettings::kStripHeight + 20;
constexpr double kBarHeight = 16;
constexpr double kLabelGap = 2;
constexpr double kLabelHeight = 14;
constexpr double kLineWidth = 4;
// Added on every side, so the selected knob is 4 points wider and higher but keeps its centre.
constexpr double kSelectedGrowth = 2;

Color white(double alpha) {
  return Color{1, 1, 1, alpha};
}

std::vector<float> floats(const std::vector<double>& values) {
  return {values.begin(), values.end()};
}

oZFeatureSettingsStore& store() {
  return *oZAppData::getAppData()->featureSettings();
}

}  // namespace

KPAdjustStopsSettings::~KPAdjustStopsSettings() = default;

void KPAdjustStopsSettings::loadView() {
  KPToolSettings::loadView();
  const double width = view()->bounds().size.width;
  auto bar = ui::View::make<ui::ImageView>(Rect{0, kBarTop, width, kBarHeight});
  bar->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  bar->setAccessibilityIdentifier("gradientPreview");
  view()->addSubview(bar);
  gradientPreview_ = bar;
  auto label = ui::View::make<ui::Label>(Rect{0, kBarTop + kBarHeight + kLabelGap, width, kLabelHeight});
  label->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  label->setTextAlignment(plat::graphics::TextAlignment::Center);
  label->setTextColor(white(0.7));
  label->setFont(plat::graphics::Font::namedOrSystem("Verdana", 11));
  view()->addSubview(label);
  instructionLabel_ = label;
}

void KPAdjustStopsSettings::loadStopEditor() {
  // Two columns per point of the panel's present width: 320 points give 640 columns. The image
  // must exist before createPreviewImage, which returns early without it.
  image_ = std::make_shared<oZImage>(int(2 * view()->bounds().size.width), 1);
  createPreviewImage();
  showSliders();
  const auto bar = gradientPreview();
  bar->setCornerRadius(0);
  bar->setClipsToBounds(true);
  bar->setBorderWidth(1);
  bar->setBorderColor(white(0.5));
  instructionLabel()->setText(L(kInstruction));
  if (const auto lists = stops(); !lists || lists.positions->empty()) movingSliderIndex_ = -1;
  sliderView()->setAlpha(0);
  // The panel holds the recogniser in a member, so a strong capture could let the two keep each
  // other alive. shared_from_this needs the panel to be owned by a shared_ptr already.
  std::weak_ptr<KPAdjustStopsSettings> weakSelf =
      std::static_pointer_cast<KPAdjustStopsSettings>(shared_from_this());
  mLongPressRecognizer =
      ui::GestureRecognizer::make<ui::LongPressGestureRecognizer>([weakSelf](ui::GestureRecognizer& r) {
        if (auto self = weakSelf.lock()) self->longPressed(r);
      });
  mLongPressRecognizer->setMinimumPressDuration(kLongPressDuration);
  mLongPressRecognizer->setAllowableMovement(kLongPressMovement);
  // This pointer shares ownership with the panel but points at its recogniser delegate base.
  mLongPressRecognizer->setDelegate(std::shared_ptr<ui::GestureRecognizerDelegate>(
      std::static_pointer_cast<KPAdjustStopsSettings>(shared_from_this()),
      static_cast<ui::GestureRecognizerDelegate*>(this)));
  view()->addGestureRecognizer(mLongPressRecognizer);
}

void KPAdjustStopsSettings::viewWillLayoutSubviews() {
  KPToolSettings::viewWillLayoutSubviews();
  // Stop views are placed from the bar's frame, which follows the panel's width, so each layout
  // pass places them again. The test keeps a layout pass from building them before their first
  // use.
  if (viewListsExist_) showSliders();
}

void KPAdjustStopsSettings::settingWillHideWithApply(bool) {
  // Takes the picker down at once, without the fade of colorPickerClosed, whether or not the
  // setting is applied.
  if (!mColorPicker) return;
  mColorPicker->view()->removeFromSuperview();
  mColorPicker.reset();
}

int KPAdjustStopsSettings::innerCount() const {
  const auto lists = stops();
  return lists ? int(lists.positions->size()) : 0;
}

Point KPAdjustStopsSettings::barPointFromPanel(Point panelPoint) {
  return view()->convertPointToView(panelPoint, gradientPreview().get());
}

// ---- Drawing

void KPAdjustStopsSettings::createPreviewImage() {
  // Has to run after a change to the lists, since addControlAt reads colours back from this image.
  // rampPainted is called even when no picture could be made for the bar.
  const auto lists = stops();
  if (!lists || !image_) return;
  KPLinearGradientMaker::paintGradientOnForColorsAtPositions(*image_, floats(*lists.colors),
                                                             floats(*lists.positions));
  if (const auto picture = image_->getUIImage(); picture && gradientPreview())
    gradientPreview()->setImage(*picture);
  rampPainted();
}

// Here k counts the left end as 0. On a bar at x 0 and 320 wide, position 0.25 gives a line from
// 78 to 82, centred on 80, and an unselected knob starting at 72. Callers must have checked
// stops() first, as showSliders does.
void KPAdjustStopsSettings::placeStopViews(size_t k, double position, bool selected) {
  const Rect bar = gradientPreview()->frame();
  const Rect line{bar.origin.x + bar.size.width * position - kLineWidth / 2, bar.origin.y - 2, kLineWidth,
                  bar.size.height + 4};
  sliders_[k]->setFrame(line);
  Rect knob{line.origin.x - 6, line.origin.y - kKnobSide, kKnobSide, kKnobSide};
  if (selected) {
    knob = {knob.origin.x - kSelectedGrowth, knob.origin.y - kSelectedGrowth, kKnobSide + 2 * kSelectedGrowth,
            kKnobSide + 2 * kSelectedGrowth};
  }
  const auto& thumb = thumbs_[k];
  thumb->setFrame(knob);
  thumb->setBorderColor(white(selected ? 0.8 : 0.5));
  const auto& colors = *stops().colors;
  const size_t at = 4 * k;
  // The knob shows the colour opaque, whatever the stop's own alpha. A colour list too short for
  // this stop leaves the knob's colour as it was.
  if (at + 2 < colors.size()) thumb->setBackgroundColor(Color{colors[at], colors[at + 1], colors[at + 2], 1});
}

void KPAdjustStopsSettings::showSliders() {
  const auto lists = stops();
  if (!lists || !gradientPreview()) return;
  // Two more than the inner stops, for the ends. The views are built on the first call and only
  // moved by later ones.
  const size_t count = lists.positions->size() + 2;
  if (!viewListsExist_) {
    viewListsExist_ = true;
    for (size_t k = 0; k < count; ++k) {
      auto line = ui::View::make<ui::View>();
      line->setBorderWidth(1);
      line->setBorderColor(white(0.5));
      line->setBackgroundColor(Color{0, 0, 0, 0.3});
      auto knob = ui::View::make<ui::View>();
      knob->setBorderWidth(1);
      for (const auto& stopView : {line, knob}) {
        // The stop views take no touches; the panel's own handlers find the stop by distance.
        // Their alpha follows stopEditorShown_, so views rebuilt while the editor is hidden stay
        // hidden.
        stopView->setUserInteractionEnabled(false);
        stopView->setAlpha(stopEditorShown_ ? 1 : 0);
        view()->addSubview(stopView);
      }
      sliders_.push_back(std::move(line));
      thumbs_.push_back(std::move(knob));
    }
  }
  // While a deleted stop's views fly out the lists still hold them; the
  // views are rebuilt when that ends.
  if (sliders_.size() != count) return;
  const int n = int(count) - 2;
  for (size_t k = 0; k < count; ++k) {
    // Inner positions 0.3 and 0.7 give four views, at 0, 0.3, 0.7 and 1.
    const double position = k == 0 ? 0 : k == count - 1 ? 1 : (*lists.positions)[k - 1];
    // A view's index is one above its inner stop's. With nothing selected, -1 + 1 would match the
    // left end, which k >= 1 rules out.
    const bool selected = int(k) == movingSliderIndex_ + 1 && k >= 1 && int(k) <= n;
    placeStopViews(k, position, selected);
  }
}

// Needed when the number of stops changes, because showSliders won't move views whose count
// differs from the lists. Clearing viewListsExist_ makes it build a new set.
void KPAdjustStopsSettings::recreateAllSliders() {
  for (const auto& stopView : sliders_) stopView->removeFromSuperview();
  for (const auto& stopView : thumbs_) stopView->removeFromSuperview();
  sliders_.clear();
  thumbs_.clear();
  viewListsExist_ = false;
  createPreviewImage();
  showSliders();
}

void KPAdjustStopsSettings::showStopEditor(bool show) {
  stopEditorShown_ = show;
  const double alpha = show ? 1 : 0;
  if (const auto bar = gradientPreview()) bar->setAlpha(alpha);
  if (const auto label = instructionLabel()) label->setAlpha(alpha);
  for (const auto& stopView : sliders_) stopView->setAlpha(alpha);
  for (const auto& stopView : thumbs_) stopView->setAlpha(alpha);
}

// ---- Stops

int KPAdjustStopsSettings::getPositionIndexAt(Point barPoint) const {
  // Answers 0 for the left end, 1 to n for the inner stops, n + 1 for the right end, and -1 when
  // none is closer than kHitDistance; only the horizontal place counts. With stops at 0.3 and 0.7
  // and a touch at 0.68, the distances are 0.38 and 0.02, against 0.68 and 0.32 for the ends, so 2
  // wins.
  const auto lists = stops();
  const auto bar = gradientPreview();
  if (!lists || !bar || bar->bounds().size.width <= 0) return -1;
  const double u = barPoint.x / bar->bounds().size.width;
  const auto& positions = *lists.positions;
  double best = 1;
  int winner = -1;
  for (size_t i = 0; i < positions.size(); ++i) {
    const double distance = std::abs(positions[i] - u);
    if (distance < best) {
      best = distance;
      winner = int(i) + 1;
    }
  }
  // An end must be strictly nearer to win, so an inner stop dragged right onto an end can still be
  // picked up.
  if (std::abs(u) < best) {
    best = std::abs(u);
    winner = 0;
  }
  if (std::abs(u - 1) < best) {
    best = std::abs(u - 1);
    winner = int(positions.size()) + 1;
  }
  return best < kHitDistance ? winner : -1;
}

void KPAdjustStopsSettings::addControlAtPoint(Point barPoint) {
  const auto bar = gradientPreview();
  if (!bar || bar->bounds().size.width <= 0) return;
  addControlAt(std::clamp(barPoint.x / bar->bounds().size.width, 0.0, 1.0));
}

bool KPAdjustStopsSettings::addControlAt(double position) {
  const auto lists = stops();
  if (!lists || !image_) return false;
  auto& positions = *lists.positions;
  auto& colors = *lists.colors;
  // The new stop goes before the first one beyond it, or last if there is none. Rising order lets
  // the loop end there, as later stops are farther still. An inner stop closer than kAddDistance
  // refuses the new one.
  size_t index = positions.size();
  for (size_t i = 0; i < positions.size(); ++i) {
    if (std::abs(positions[i] - position) < kAddDistance) return false;
    if (positions[i] > position) {
      index = i;
      break;
    }
  }
  // The ramp's own colour there, so adding a stop changes nothing visible.
  const int column = std::clamp(int(position * image_->width()), 0, image_->width() - 1);
  // Position 1 would give a column just past the row, hence the clamp on the column.
  const uint8_t* pixel = image_->getPixelY(column, 0);
  const std::array<double, 4> color{pixel[0] / 255.0, pixel[1] / 255.0, pixel[2] / 255.0, pixel[3] / 255.0};
  positions.insert(positions.begin() + std::ptrdiff_t(index), position);
  // With inner stops at 0.25 and 0.75, a new one at 0.5 gets index 1 and its colour goes in at 8,
  // after the left end's four numbers and the first inner stop's four.
  const size_t at = std::min(colors.size(), 4 * index + 4);
  colors.insert(colors.begin() + std::ptrdiff_t(at), color.begin(), color.end());
  // Set before the views are rebuilt, so that the new stop is drawn as selected.
  movingSliderIndex_ = int(index);
  recreateAllSliders();
  return true;
}

// Keeps the positions rising while a stop is dragged past its neighbours. The target is the first
// earlier stop above the new position, or else the last later stop below it. With 0.2, 0.5 and
// 0.8, dragging stop 0 to 0.9 passes target 1 and ends at 2.
void KPAdjustStopsSettings::swapCurrentIndexIfNeeded(double position) {
  const auto lists = stops();
  const int m = movingSliderIndex_;
  if (!lists || m < 0) return;
  auto& positions = *lists.positions;
  auto& colors = *lists.colors;
  const int n = int(positions.size());
  int target = -1;
  for (int i = 0; i < n; ++i) {
    if (i < m && positions[size_t(i)] > position) {
      target = i;
      break;
    }
    if (i > m && positions[size_t(i)] < position) target = i;
  }
  if (target < 0) return;
  // The old position moves along; touchesMovedWithEvent then writes the new one through the
  // updated index.
  const double moved = positions[size_t(m)];
  positions.erase(positions.begin() + m);
  positions.insert(positions.begin() + target, moved);
  const auto from = colors.begin() + std::ptrdiff_t(4 * m + 4);
  // Copied out first, because the erase invalidates the iterator. In the example above, the colour
  // leaves offset 4 and returns at 12, still ahead of the right end's colour.
  const std::array<double, 4> color{from[0], from[1], from[2], from[3]};
  colors.erase(from, from + 4);
  colors.insert(colors.begin() + std::ptrdiff_t(4 * target + 4), color.begin(), color.end());
  movingSliderIndex_ = target;
}

void KPAdjustStopsSettings::deleteControlPoint() {
  const auto lists = stops();
  const int m = movingSliderIndex_;
  if (!lists || m < 0) return;
  // The flying views are picked by index, so views and lists must agree. They don't while an
  // earlier deletion is still animating, and a second one is then reported and refused.
  if (m >= int(lists.positions->size()) || sliders_.size() != lists.positions->size() + 2) {
    plat::reportInvariant("KPAdjustStopsSettings::deleteControlPoint", "stop {} of {} inner stops, {} views",
                          m, lists.positions->size(), sliders_.size());
    return;
  }
  // The lists change at once, but the views are rebuilt and the host is told only when the
  // animation ends.
  lists.positions->erase(lists.positions->begin() + m);
  const auto from = lists.colors->begin() + std::ptrdiff_t(4 * m + 4);
  lists.colors->erase(from, from + 4);
  oZAppCoverView::freezeUI();
  const auto line = sliders_[size_t(m) + 1];
  const auto knob = thumbs_[size_t(m) + 1];
  const Point away{view()->bounds().size.width / 2, view()->bounds().size.height};
  // Cleared because the same index would now name the following stop, or none.
  movingSliderIndex_ = -1;
  std::weak_ptr<KPAdjustStopsSettings> weakSelf =
      std::static_pointer_cast<KPAdjustStopsSettings>(shared_from_this());
  ui::ViewAnimator::animateWithDuration(
      kDeleteDuration,
      [line, knob, away] {
        for (const auto& flying : {line, knob}) {
          flying->setCenter(away);
          flying->setAlpha(0);
        }
      },
      [weakSelf](bool) {
        // Comes before the test of the weak pointer, so the interface is released even if the
        // panel has gone meanwhile.
        oZAppCoverView::unfreezeUI();
        const auto self = weakSelf.lock();
        if (!self) return;
        self->recreateAllSliders();
        self->markChange(true, false);
      });
}

bool KPAdjustStopsSettings::pointsAreNearBy(Point a, Point b) {
  // Each axis is tested alone, so the allowed area is a square, edges included.
  return std::abs(a.x - b.x) <= kTapSlop && std::abs(a.y - b.y) <= kTapSlop;
}

// ---- Touches

void KPAdjustStopsSettings::touchesBeganWithEvent(const ui::TouchList& touches, const ui::Event&) {
  if (mCurrentCatagory != 0 || touches.empty()) return;
  const Point point = touches.front()->locationInView(view().get());
  touchBeginPoint_ = point;
  mLastPoint_ = point;
  mMoveCount_ = 0;
  const int k = getPositionIndexAt(barPointFromPanel(point));
  // The ends can't be dragged: 0 and n + 1 both give -1, while a hit on 2 selects inner stop 1.
  movingSliderIndex_ = k >= 1 && k <= innerCount() ? k - 1 : -1;
  showSliders();
}

void KPAdjustStopsSettings::touchesMovedWithEvent(const ui::TouchList& touches, const ui::Event&) {
  if (mCurrentCatagory != 0 || touches.empty()) return;
  const Point point = touches.front()->locationInView(view().get());
  const auto lists = stops();
  if (movingSliderIndex_ < 0 || !lists || point == mLastPoint_) {
    mLastPoint_ = point;
    return;
  }
  // Only steps longer than kCountedMove count against a tap, so a slightly unsteady finger can
  // still tap. A selected stop follows the shorter steps all the same.
  if (std::hypot(point.x - mLastPoint_.x, point.y - mLastPoint_.y) > kCountedMove) ++mMoveCount_;
  mLastPoint_ = point;
  // Held on the bar: a stop beyond an end would leave the ramp's range.
  const double position = std::clamp(point.x / view()->bounds().size.width, 0.0, 1.0);
  // Reordering comes first because it may change movingSliderIndex_, through which the new
  // position is then written.
  swapCurrentIndexIfNeeded(position);
  (*lists.positions)[size_t(movingSliderIndex_)] = position;
  createPreviewImage();
  showSliders();
  markChange(false, false);
}

void KPAdjustStopsSettings::touchesEndedWithEvent(const ui::TouchList& touches, const ui::Event&) {
  if (mCurrentCatagory != 0 || touches.empty()) return;
  const Point point = touches.front()->locationInView(view().get());
  // A tap has few counted moves and ends near its start. Above the bar, where the knobs stand, it
  // opens the picker for the nearest stop; lower down it adds a stop, unless the touch began on an
  // inner one.
  if (mMoveCount_ <= kTapMoves && pointsAreNearBy(point, touchBeginPoint_)) {
    if (point.y < gradientPreview()->frame().origin.y) {
      editColorForPoint(barPointFromPanel(point));
    } else if (movingSliderIndex_ < 0) {
      addControlAtPoint(barPointFromPanel(point));
    }
  }
  // Reached after taps and drags alike. The steps of a drag were stored as not final, so the flag
  // is raised here before the end of the touch is told.
  store().setFinalChange(true);
  tellTouchEnded();
}

bool KPAdjustStopsSettings::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer& recognizer,
                                                                const ui::Touch&) {
  // The long press is held back outside category 0, where the stops don't react to touches either;
  // other recognisers get every touch.
  return &recognizer != mLongPressRecognizer.get() || mCurrentCatagory == 0;
}

// The two flags are independent: `final` goes into the store, `changed` chooses the host call. A
// finished deletion passes true and false, so the host gets toolSettingsParamsChanging with the
// final flag already set.
void KPAdjustStopsSettings::markChange(bool final, bool changed) {
  store().setFinalChange(final);
  const auto host = delegate();
  if (!host) return;
  if (changed) {
    host->toolSettingsParamsChanged();
  } else {
    host->toolSettingsParamsChanging();
  }
}

// ---- Menu

void KPAdjustStopsSettings::longPressed(ui::GestureRecognizer& recognizer) {
  // A long press goes on reporting states after it begins; acting on Began alone opens the menu
  // once per press.
  if (recognizer.state() != ui::GestureState::Began) return;
  showContextMenuAtPoint(barPointFromPanel(recognizer.locationInView(view().get())));
}

void KPAdjustStopsSettings::showContextMenuAtPoint(Point barPoint) {
  const int k = getPositionIndexAt(barPoint);
  if (k < 0 || size_t(k) >= thumbs_.size()) return;
  mContextMenuIndex_ = k;
  const Rect knob = thumbs_[size_t(k)]->frame();
  // The top centre of the knob, in the panel's coordinates, as the menu is shown from the panel's
  // view.
  const Point anchor{knob.origin.x + knob.size.width / 2, knob.origin.y};
  std::weak_ptr<KPAdjustStopsSettings> weakSelf =
      std::static_pointer_cast<KPAdjustStopsSettings>(shared_from_this());
  std::vector<ui::MenuItem> items{{L("Edit"), [weakSelf] {
                                     if (auto self = weakSelf.lock()) self->menuItemEdit();
                                   }}};
  // Both ends can be edited but not deleted, since the ramp needs a colour at 0 and at 1.
  if (k != 0 && k != innerCount() + 1) {
    items.push_back({L("Delete"), [weakSelf] {
                       if (auto self = weakSelf.lock()) self->menuItemDelete();
                     }});
  }
  becomeFirstResponder();
  auto& menu = ui::MenuController::sharedMenuController();
  menu.setMenuItems(std::move(items));
  menu.showMenuFromViewRect(*view(), {anchor, {0, 0}});
}

void KPAdjustStopsSettings::menuItemEdit() {
  editingSliderIndex_ = mContextMenuIndex_;
  showColorPicker();
}

void KPAdjustStopsSettings::menuItemDelete() {
  // The menu counts the left end as 0 and deletion counts inner stops only, so menu stop 1 is
  // inner stop 0.
  movingSliderIndex_ = mContextMenuIndex_ - 1;
  deleteControlPoint();
}

// ---- Colour

void KPAdjustStopsSettings::editColorForPoint(Point barPoint) {
  // One picker at a time: a tap on a knob while it is open leaves the stop being edited unchanged.
  if (mColorPicker) return;
  editingSliderIndex_ = getPositionIndexAt(barPoint);
  if (editingSliderIndex_ >= 0) showColorPicker();
}

void KPAdjustStopsSettings::showColorPicker() {
  const auto lists = stops();
  const int k = editingSliderIndex_;
  // Stop 2 uses entries 8 to 11, so a list of fewer than 12 numbers is refused.
  if (mColorPicker || !lists || k < 0 || size_t(4 * k + 3) >= lists.colors->size()) return;
  oZRGBAColor start{};
  for (size_t c = 0; c < 4; ++c) start.color[c] = uint8_t((*lists.colors)[size_t(4 * k) + c] * 255);
  mColorPicker = ui::ViewController::make<KPColorPicker>();
  mColorPicker->setDelegate(std::shared_ptr<KPColorPickerDelegate>(
      std::static_pointer_cast<KPAdjustStopsSettings>(shared_from_this()),
      static_cast<KPColorPickerDelegate*>(this)));
  mColorPicker->showColorPickerAboveWithColor(int(view()->frame().size.height), start);
}

void KPAdjustStopsSettings::writePickerColor(const oZRGBAColor& color) {
  const auto lists = stops();
  const int k = editingSliderIndex_;
  if (!lists || k < 0 || size_t(4 * k + 3) >= lists.colors->size()) return;
  // Bytes go back to fractions, alpha included: 51 is stored as 0.2.
  for (size_t c = 0; c < 4; ++c) (*lists.colors)[size_t(4 * k) + c] = color.color[c] / 255.0;
  createPreviewImage();
  showSliders();
}

void KPAdjustStopsSettings::colorPickerColorChanging(const oZRGBAColor& color) {
  writePickerColor(color);
  markChange(false, false);
}

void KPAdjustStopsSettings::colorPickerColorChanged(const oZRGBAColor& color) {
  writePickerColor(color);
  markChange(true, false);
}

void KPAdjustStopsSettings::colorPickerClosed() {
  if (!mColorPicker) return;
  // Emptying the member first lets a new picker open during the fade, while the captured pointer
  // keeps the old one alive until its view is removed.
  const auto picker = std::exchange(mColorPicker, nullptr);
  ui::ViewAnimator::animateWithDuration(
      kPickerFade, [picker] { picker->view()->setAlpha(0); },
      [picker](bool) { picker->view()->removeFromSuperview(); });
}
