#pragma once

// The base of the saved filter's settings panels: one panel per filter
// category, shown by the panel host. A panel reads the current layer's
// filter record into its controls, writes every movement straight back into
// it and tells its delegate while a control moves and when it is released;
// storing and recording are the delegate's. The slider panels share the
// slider behaviour here: a drag hides everything but the slider, every
// movement writes all sliders, a release unhides. Main thread, except
// `abort`, which a panel working in the background reads.

#include <atomic>
#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/ViewController.h"
#include "uikit/oZSliderDelegate.h"

namespace plat::ui {
class Label;
}
class KPActiveFilterRecord;
class oZFilterSettingsDelegate;
class oZFilterSettingsViewController;
class oZSlider;

class oZFilterSettings : public plat::ui::ViewController, public oZSliderDelegate {
 public:
  static constexpr plat::Size kDefaultSize{320, 152};

  virtual plat::Size getSize() const { return kDefaultSize; }
  // Controls from the record (the slider rows in the base).
  virtual void updateSliders();
  // A new record over the current layer, then the controls from it.
  virtual void updateUI();

  bool abort() const { return abort_; }
  virtual void setAbort(bool value) { abort_ = value; }
  std::shared_ptr<oZFilterSettingsDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<oZFilterSettingsDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<oZFilterSettingsViewController> parentController() const {
    return parentController_.lock();
  }
  void setParentController(std::weak_ptr<oZFilterSettingsViewController> host) {
    parentController_ = std::move(host);
  }
  const std::shared_ptr<KPActiveFilterRecord>& currentFilter() const { return mCurrentFilter; }
  // The panel's slider rows, top first.
  const std::vector<std::shared_ptr<oZSlider>>& sliders() const { return sliders_; }

  // --- sliders
  void sliderValueWillChange(oZSlider& slider) override;
  void sliderValueChanging(oZSlider& slider, float value) override;
  void sliderValueChanged(oZSlider& slider, float value) override;
  void sliderCancelled(oZSlider& slider) override;
  // Release: the delegate hears of it, the host shows the panel again.
  void filterParamsChanged();

 protected:
  oZFilterSettings() = default;
  void loadView() override;
  void viewDidLoad() override;

  // One caption, an optional caption for the slider's other end, and a
  // slider shown as scale x (value + bias), read from and written into the
  // record by the two functions.
  struct SliderRow {
    const char* title;
    const char* otherEnd;
    float scale;
    float bias;
    float (*read)(const KPActiveFilterRecord& record);
    void (*write)(KPActiveFilterRecord& record, float value);
  };
  static constexpr double kRowHeight = 48;
  // Lays the rows out from the top of the panel.
  void addSliderRows(const std::vector<SliderRow>& rows);
  // Every slider of the panel into the record (the slider rows in the base).
  virtual void writeSliders();
  void tellChanging() const;
  void tellChanged() const;
  // A caption over a slider on the row at `y`; the slider is set up with
  // this panel as its delegate.
  std::shared_ptr<plat::ui::Label> addLabel(const char* text, plat::Rect frame);
  std::shared_ptr<oZSlider> addSlider(plat::Rect frame);
  static void setUpSlider(oZSlider& slider, float scale, float bias, float value);

  std::shared_ptr<KPActiveFilterRecord> mCurrentFilter;

 private:
  std::vector<SliderRow> rows_;
  std::vector<std::shared_ptr<oZSlider>> sliders_;
  std::atomic<bool> abort_{false};
  std::weak_ptr<oZFilterSettingsDelegate> delegate_;
  std::weak_ptr<oZFilterSettingsViewController> parentController_;
};
