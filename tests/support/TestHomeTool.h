#pragma once

// A Home tool for tests: a bottom bar that counts what the host asks of it,
// whose answers to allowZoom and disableSelectLayer a test sets, and whose
// tool view records the touches it gets and its resynchronisations.
// Registered under a bar class name for one test and removed after it.

#include <memory>
#include <string>

#include "classic/pages/KPHomeToolView.h"
#include "classic/pages/KPHomeToolsBottomBar.h"
#include "platform/ui/Event.h"

namespace testsupport {

class TestHomeToolView : public KPHomeToolView {
 public:
  void syncWithLayer() override { ++syncs; }
  void touchesBeganWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) override { ++touches; }
  int syncs = 0;
  int touches = 0;

 protected:
  TestHomeToolView() = default;
};

class TestHomeTool : public KPHomeToolsBottomBar {
 public:
  std::shared_ptr<KPHomeToolView> toolView() override {
    if (!view_) view_ = plat::ui::View::make<TestHomeToolView>();
    return view_;
  }
  bool allowZoom() override { return zoom; }
  bool disableSelectLayer() override { return noSelection; }
  void maskViewRemoved() override { ++maskViewsRemoved; }
  std::shared_ptr<TestHomeToolView> testView() {
    return std::static_pointer_cast<TestHomeToolView>(toolView());
  }

  bool zoom = true;
  bool noSelection = false;
  int maskViewsRemoved = 0;

 protected:
  TestHomeTool() = default;

 private:
  std::shared_ptr<TestHomeToolView> view_;
};

// Registers a tool under `className` for the scope; `made` is the last one made.
class RegisteredTestTool {
 public:
  explicit RegisteredTestTool(std::string className, bool allowZoom = true, bool noSelection = false)
      : name_(std::move(className)) {
    KPHomeToolsBottomBar::registerTool(name_, [this, allowZoom, noSelection] {
      made = plat::ui::ViewController::make<TestHomeTool>();
      made->zoom = allowZoom;
      made->noSelection = noSelection;
      return made;
    });
  }
  ~RegisteredTestTool() { KPHomeToolsBottomBar::registerTool(name_, nullptr); }
  RegisteredTestTool(const RegisteredTestTool&) = delete;
  RegisteredTestTool& operator=(const RegisteredTestTool&) = delete;

  std::shared_ptr<TestHomeTool> made;

 private:
  std::string name_;
};

}  // namespace testsupport
