/*
 * Runs the cycle shared by the filter panels: open a record over the current layer, show its
 * values in sliders, write movements back and notify the delegate. Subclasses describe their
 * sliders as rows in viewDidLoad, then call updateSliders. Rows and sliders are paired by index
 * from then on. The host is asked to hide the other views when a drag starts and to show them
 * again at its end.
 */
#include "effects/stylise/oZFilterSettings.h"

#include "core/oZAppData.h"
#include "document/KPLayerStack.h"
#include "effects/stylise/KPActiveFilterRecord.h"
#include "effects/stylise/oZFilterSettingsDelegate.h"
#include "effects/stylise/oZFilterSettingsViewController.h"
#include "platform/foundation/Localization.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "uikit/oZSlider.h"

namespace ui = plat::ui;
using plat::graphics::Color;

namespace {
constexpr Color kPanelBackground{0, 0, 0, 0.3};
constexpr double kSide = 12;
constexpr double kLabelHeight = 16;
constexpr double kLabelFontSize = 13;
constexpr double kSliderHeight = 30;
constexpr double kTop = 2;
}  // namespace

void oZFilterSettings::loadView() {
  const plat::Size size = getSize();
  auto root = ui::View::make<ui::View>(plat::Rect{0, 0, size.width, size.height});
  root->setBackgroundColor(kPanelBackground);
  setView(root);
}

// Subclasses call this first, because their updateSliders call needs the record opened here.
void oZFilterSettings::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  mCurrentFilter =
      KPActiveFilterRecord::initWithLayer(oZAppData::getAppData()->layerStack().getCurrentLayer());
}

void oZFilterSettings::updateUI() {
  mCurrentFilter =
      KPActiveFilterRecord::initWithLayer(oZAppData::getAppData()->layerStack().getCurrentLayer());
  updateSliders();
}

void oZFilterSettings::tellChanging() const {
  if (const auto target = delegate()) target->filterParamsChanging();
}

void oZFilterSettings::tellChanged() const {
  if (const auto target = delegate()) target->filterParamsChanged();
}

// The siblings are searched for the shared pointer that owns this slider, since hideAllBut takes
// one and the callback gives only a reference.
void oZFilterSettings::sliderValueWillChange(oZSlider& slider) {
  const auto host = parentController();
  if (!host) return;
  for (const auto& child : view()->subviews())
    if (child.get() == &slider) host->hideAllBut(child);
}

void oZFilterSettings::sliderValueChanging(oZSlider&, float) {
  writeSliders();
  tellChanging();
}

void oZFilterSettings::sliderValueChanged(oZSlider&, float) {
  writeSliders();
  filterParamsChanged();
}

// A cancelled drag ends like a release: the sliders' present values are written and reported, and
// nothing is rolled back.
void oZFilterSettings::sliderCancelled(oZSlider&) {
  writeSliders();
  filterParamsChanged();
}

void oZFilterSettings::filterParamsChanged() {
  tellChanged();
  if (const auto host = parentController()) host->unhide();
}

std::shared_ptr<ui::Label> oZFilterSettings::addLabel(const char* text, plat::Rect frame) {
  auto label = ui::View::make<ui::Label>(frame);
  label->setText(L(text));
  label->setFont(plat::graphics::Font::systemFont(kLabelFontSize));
  label->setTextColor(Color::white(0.9));
  label->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  view()->addSubview(label);
  return label;
}

std::shared_ptr<oZSlider> oZFilterSettings::addSlider(plat::Rect frame) {
  auto slider = ui::View::make<oZSlider>(frame);
  slider->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  // The cast goes through the panel type because the delegate interface is a separate base class.
  // shared_from_this requires the panel to be owned by a shared pointer already, so this cannot
  // run in a constructor.
  slider->setDelegate(std::static_pointer_cast<oZSliderDelegate>(
      std::static_pointer_cast<oZFilterSettings>(shared_from_this())));
  view()->addSubview(slider);
  return slider;
}

// The value itself stays within 0 to 1; scale and bias affect only the number shown.
void oZFilterSettings::setUpSlider(oZSlider& slider, float scale, float bias, float value) {
  slider.setMinValueMaxScaleBias(0, 1, scale, bias);
  slider.setValue(value);
}

// The second row starts at y = 2 + 48 = 50, with its caption from 50 to 66 and its slider from 66
// to 96. On a 320 wide panel both are 296 wide.
void oZFilterSettings::addSliderRows(const std::vector<SliderRow>& rows) {
  const double width = getSize().width - 2 * kSide;
  for (size_t i = 0; i < rows.size(); ++i) {
    const double y = kTop + kRowHeight * double(i);
    addLabel(rows[i].title, {kSide, y, width, kLabelHeight});
    if (rows[i].otherEnd) {
      addLabel(rows[i].otherEnd, {kSide, y, width, kLabelHeight})
          ->setTextAlignment(plat::graphics::TextAlignment::Right);
    }
    sliders_.push_back(addSlider({kSide, y + kLabelHeight, width, kSliderHeight}));
  }
  // This replaces the rows while sliders_ only grows, so the pairing by index holds for one call
  // per panel.
  rows_ = rows;
}

void oZFilterSettings::updateSliders() {
  if (!mCurrentFilter) return;
  for (size_t i = 0; i < rows_.size(); ++i)
    setUpSlider(*sliders_[i], rows_[i].scale, rows_[i].bias, rows_[i].read(*mCurrentFilter));
}

// Sliders that were not touched are written too, so they must already show the record's values,
// which updateSliders sees to.
void oZFilterSettings::writeSliders() {
  if (!mCurrentFilter) return;
  for (size_t i = 0; i < rows_.size(); ++i) rows_[i].write(*mCurrentFilter, sliders_[i]->value());
}
