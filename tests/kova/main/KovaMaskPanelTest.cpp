// The mask section's panel on both device profiles: the tool pickers and
// the blur panel with the touch gate, and the one-shot commands with their
// refusals, steps and usage events.

#include <string>

#include "kova/main/KovaMaskFixture.h"
#include "kova/panels/KPBottomPanelMask.h"
#include "maskscreens/KPQuickMaskSelectoriPad.h"
#include "maskscreens/oZMaskBlurViewController.h"
#include "maskscreens/oZMaskSettingsContainer_iPhone.h"

namespace {

// One device setup for the parameterised suite. The name ends up both in the test names and in the
// screenshot names, so it has to be unique among the profiles and made only of characters that
// GoogleTest accepts in a test name.
struct Profile {
  const char* name;
  plat::Size size;
  plat::InterfaceIdiom idiom;
};

}  // namespace

// Every TEST_P below runs once for each profile, and the parts that differ branch on phone().
class KovaMaskPanelTest : public KovaMaskFixture, public ::testing::WithParamInterface<Profile> {
 protected:
  // Opens the two photos at the profile's size and idiom, then the mask section. The tests take
  // section() right after this call and dereference it, so the assertion checks here that there is
  // one.
  void open() {
    openTwoPhotos(GetParam().size, GetParam().idiom);
    toggleMask();
    ASSERT_TRUE(section());
  }
  bool phone() const { return GetParam().idiom == plat::InterfaceIdiom::Phone; }
  std::string shot(const std::string& what) const { return "mask-" + what + "-" + GetParam().name; }
  // A short tap at the centre of the canvas. The frame between down and up keeps the two touches
  // apart in time, and the settle gives a panel closed by the tap time to go.
  void tapCanvas() {
    const int id = driver->touchDown(onCanvas({0.5, 0.5}));
    driver->advance(plat::ui::HeadlessDriver::kFrame);
    driver->touchUp(id);
    settle(0.4);
  }
};

// The order of the fields follows Profile: name, screen size, idiom. The last argument turns the
// name into the test's suffix, so a failure reads as phone or tablet instead of an index.
INSTANTIATE_TEST_SUITE_P(Profiles, KovaMaskPanelTest,
                         ::testing::Values(Profile{"phone", {375, 667}, plat::InterfaceIdiom::Phone},
                                           Profile{"tablet", {1024, 768}, plat::InterfaceIdiom::Tablet}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_P(KovaMaskPanelTest, TheToolsButtonOpensTheProfilesPickerAndAnOpenPanelGatesTheCanvas) {
  open();
  const auto shown = section();
  erase();
  screenshot(shot("brush-cover"));
  shown->toolsButtonTapped();
  settle(0.5);
  if (phone()) {
    ASSERT_TRUE(shown->maskSettings());
    EXPECT_TRUE(shown->maskSettings()->isShown());
    EXPECT_FALSE(shown->quickSelector()) << "the tablet's picker is never made on a phone";
    // While the panel is up the mask view must ignore touches, so that the tap that closes the
    // panel does not also leave a mark.
    EXPECT_TRUE(shown->maskView()->ignoreTouch());
    EXPECT_EQ(shown->coverView()->alpha(), 0);
    screenshot(shot("settings"));
    // Read after erase() and before the tap, so that any step added by the tap would show as a
    // difference.
    const int steps = maskHistory()->numberOfUndo();
    tapCanvas();
    // Both outcomes count as closed: the panel object is gone, or it still exists but is not
    // shown.
    EXPECT_FALSE(shown->maskSettings() && shown->maskSettings()->isShown())
        << "a tap on the canvas closes it";
    EXPECT_FALSE(shown->maskView()->ignoreTouch());
    EXPECT_EQ(maskHistory()->numberOfUndo(), steps) << "that tap draws nothing";
  } else {
    ASSERT_TRUE(shown->quickSelector());
    EXPECT_TRUE(shown->quickSelector()->isShown());
    EXPECT_FALSE(shown->maskSettings()) << "the phone's settings panel is never made on a tablet";
    EXPECT_TRUE(shown->maskPanelIsToolSelectorShown(*shown->maskPanel()));
    screenshot(shot("quick-selector"));
    // On the tablet the same button toggles: a second tap hides the picker, which stays allocated
    // and can still be asked.
    shown->toolsButtonTapped();
    settle(0.5);
    EXPECT_FALSE(shown->quickSelector()->isShown());
  }

  // The blur panel hides an open settings panel, and gates the canvas too.
  if (phone()) {
    // The canvas tap above closed the phone's settings panel, so it is opened again to give the
    // blur panel something to hide.
    shown->toolsButtonTapped();
    settle(0.5);
  }
  shown->blurButtonTapped();
  settle(0.5);
  ASSERT_TRUE(shown->blurSettings());
  EXPECT_TRUE(shown->blurSettings()->isShown());
  EXPECT_FALSE(shown->maskSettings() && shown->maskSettings()->isShown());
  EXPECT_TRUE(shown->maskView()->ignoreTouch());
  EXPECT_EQ(shown->coverView()->alpha(), 0);
  screenshot(shot("blur-panel"));

  // Closing the bottom panel hides every panel and closes the section.
  shown->maskPanelDidClose(*shown->maskPanel());
  // From here the panels are read through the handle taken at the start, because section() is
  // expected to be empty once the close has finished.
  settle(0.8);
  EXPECT_FALSE(shown->blurSettings()->isShown());
  EXPECT_FALSE(section());
}

// Escape puts away the top-most panel as a tap beside it does, the tablet
// picker's settings box before the picker, and leaves the section open and
// the mask as it was.
TEST_P(KovaMaskPanelTest, EscapeClosesTheTopPanelAndLeavesTheSection) {
  open();
  const auto shown = section();
  erase();
  const int steps = maskHistory()->numberOfUndo();
  // Presses Escape once and checks what must hold whichever panel was on top: the key was handled,
  // the same section is still current and the canvas takes touches. The caller then checks that
  // the right panel went. The touch check also runs with the tablet's picker still up, after only
  // its settings box has closed.
  const auto escape = [&](const char* closes) {
    SCOPED_TRACE(closes);
    EXPECT_TRUE(driver->pressKey(plat::ui::Key::Escape));
    settle(0.5);
    EXPECT_EQ(section(), shown) << "the section closed with it";
    EXPECT_FALSE(shown->maskView()->ignoreTouch());
  };
  shown->toolsButtonTapped();
  settle(0.5);
  if (phone()) {
    ASSERT_TRUE(shown->maskSettings() && shown->maskSettings()->isShown());
    escape("the settings panel");
    EXPECT_FALSE(shown->maskSettings() && shown->maskSettings()->isShown());
  } else {
    const auto picker = shown->quickSelector();
    ASSERT_TRUE(picker && picker->isShown());
    // A tap on the current tool's cell opens its settings box.
    tapGridItem(*picker->collectionView(), oZAppData::getAppData()->currentMaskToolIndex(), 0);
    settle(0.5);
    ASSERT_TRUE(picker->isSettingsShowing());
    screenshot(shot("picker-settings-box"));
    escape("the picker's settings box");
    EXPECT_FALSE(picker->isSettingsShowing());
    EXPECT_TRUE(picker->isShown()) << "the picker closed with its box";
    // The second press reaches the picker because the first one was used up by its box. The bottom
    // panel must then also report the selector as closed.
    escape("the picker");
    EXPECT_FALSE(picker->isShown());
    EXPECT_FALSE(shown->maskPanelIsToolSelectorShown(*shown->maskPanel()));
  }
  shown->blurButtonTapped();
  settle(0.5);
  ASSERT_TRUE(shown->blurSettings() && shown->blurSettings()->isShown());
  escape("the blur panel");
  EXPECT_FALSE(shown->blurSettings()->isShown());
  screenshot(shot("after-escapes"));
  // Only the erase() at the start may have made a step; none of the Escapes adds or takes one.
  EXPECT_EQ(maskHistory()->numberOfUndo(), steps);
}

TEST_P(KovaMaskPanelTest, CommandsRefuseWithTheirMessagesAndChangeNothing) {
  open();
  const auto shown = section();
  struct Row {
    const char* situation;
    void (KPMaskSection::*command)();
    const char* toast;
  };
  // Runs each command on the open section and compares its toast. The expected undo count is a
  // plain 0, so no stroke may be made anywhere in this test.
  const auto runRows = [&](const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      // Blanks the previous toast. Rows in a group expect the same text, so a command that showed
      // nothing would otherwise pass on the message left by the row before.
      oZInfoView::showMessage("");
      ((*shown).*row.command)();
      settle(0.3);
      drainSection();
      EXPECT_EQ(toastText(), row.toast) << row.situation;
      EXPECT_EQ(maskHistory()->numberOfUndo(), 0) << row.situation;
    }
  };
  // Alpha 254 counts as no mask.
  currentLayer()->image()->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 254 / 255.0F, 8);
  runRows({{"no mask", &KPMaskSection::clearButtonTapped, "Layer has no mask"},
           {"no mask", &KPMaskSection::invertButtonTapped, "Layer has no mask"},
           {"no mask", &KPMaskSection::blurButtonTapped, "Layer has no mask to blur or shrink"}});
  EXPECT_FALSE(shown->blurSettings()) << "the blur panel does not open";
  // The layer still has no mask here, yet clear, invert and blur must now give the hidden message:
  // that check comes before the one for a mask.
  currentLayer()->setHidden(true);
  runRows({{"hidden", &KPMaskSection::clearButtonTapped, "Current layer is hidden"},
           {"hidden", &KPMaskSection::invertButtonTapped, "Current layer is hidden"},
           {"hidden", &KPMaskSection::clipUpButtonTapped, "Current layer is hidden"},
           {"hidden", &KPMaskSection::blurButtonTapped, "Current layer is hidden"}});
  currentLayer()->setHidden(false);
  screen->toggleMaskSection();
  settle(0.6);
  // Index 0 is the bottom of the stack, so clip up has no layer beneath it to take from.
  layers().setCurrentLayerIndex(0);
  toggleMask();
  runRows({{"bottom layer", &KPMaskSection::clipUpButtonTapped, "No layer below to clip from"}});
}

TEST_P(KovaMaskPanelTest, ClearInvertAndClipUpAreOneStepEachAndAreCounted) {
  open();
  const auto shown = section();
  erase();
  struct Row {
    void (KPMaskSection::*command)();
    const char* event;
  };
  // Counts on from the step made by erase(). The pre-increment in the loop makes each command
  // account for exactly one more step, so a command adding none or two fails on its own row.
  int steps = maskHistory()->numberOfUndo();
  for (const Row& row : {Row{&KPMaskSection::invertButtonTapped, "Mask Invert"},
                         Row{&KPMaskSection::clipUpButtonTapped, "Mask Clip Up"},
                         Row{&KPMaskSection::clearButtonTapped, "Mask Clear"}}) {
    ((*shown).*row.command)();
    settle(0.2);
    drainSection();
    EXPECT_EQ(maskHistory()->numberOfUndo(), ++steps) << row.event;
    const std::string events = analyticsLog();
    EXPECT_NE(events.find("tool_use"), std::string::npos) << row.event;
    EXPECT_NE(events.find(row.event), std::string::npos) << row.event;
  }
  // No alpha below 255 means a fully opaque layer. This holds only because the clear is the last
  // row; keep it there if rows are added.
  EXPECT_EQ(countBelow(alphaOf(currentLayer()->image()), 255), 0U) << "cleared last";
}
