/*
 * Taps a headless window and checks the order in which a startup state and a view hear of each
 * touch. Both write to one list, the state's calls, so the order of its entries is the order of
 * delivery. The application object lives only in the inner block, and the last tap shows that its
 * observing ends with it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeStartupEditorState.h"
#include "core/KPApplication.h"
#include "platform/ui/Application.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/View.h"

namespace {

// Writes each touch it receives into the same list as the observers.
class RecordingView : public plat::ui::View {
 public:
  void touchesBeganWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) override {
    log_.push_back("view began");
  }

 protected:
  RecordingView(plat::Rect frame, std::vector<std::string>& log) : View(frame), log_(log) {}

 private:
  std::vector<std::string>& log_;
};

}  // namespace

TEST(KPApplicationTest, ObserversSeeEveryTouchEventBeforeAnyView) {
  plat::ui::HeadlessDriver driver;
  auto state = std::make_shared<FakeStartupEditorState>();
  auto view = plat::ui::View::make<RecordingView>(plat::Rect{0, 0, 100, 100}, state->calls);
  driver.window().addSubview(view);
  std::shared_ptr<KPStartupEditorState> current;
  {
    KPApplication application(plat::ui::Application::shared(), [&] { return current; });
    driver.tap({50, 50});
    EXPECT_EQ(state->calls, std::vector<std::string>{"view began"});
    state->calls.clear();

    // The lambda captures current by reference, so this assignment reaches the application already
    // built; the tap before it ran with a null state.
    current = state;
    driver.tap({50, 50});
    ASSERT_GE(state->calls.size(), 3u);
    EXPECT_EQ(state->calls[0], "touches:1");
    EXPECT_EQ(state->calls[1], "view began");
    EXPECT_EQ(state->calls[2], "touches:1");

    state->calls.clear();
    plat::ui::Application::shared().sendEvent(plat::ui::Event(0));
    EXPECT_TRUE(state->calls.empty());
  }
  driver.tap({50, 50});
  EXPECT_EQ(state->calls, std::vector<std::string>{"view began"});
}
