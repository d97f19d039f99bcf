// The Kova screen under the desktop's keys and mouse: the history keys send
// the undo and redo buttons of the home screen and of every section, Escape
// closes a section as its close button does, the right button reaches what
// a long press reaches on the canvas of each section, and the left button
// held still before a drag moves the layer instead of opening the nudges.

#include <functional>
#include <string>
#include <vector>

#include "kova/main/KPFilterSection.h"
#include "kova/main/KPTransformSection.h"
#include "kova/main/KovaMaskFixture.h"
#include "kova/panels/KPSlidingBottomPanel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContextMenuInteraction.h"
#include "transform/KPStepMoveController.h"
#include "transform/YBTransformView.h"

using plat::ui::Key;
using plat::ui::KeyModifierControl;
using plat::ui::KeyModifierNone;
using plat::ui::KeyModifierShift;
using plat::ui::MouseButton;

class KovaKeysAndMouseTest : public KovaMaskFixture {
 protected:
  void SetUp() override {
    KovaMaskFixture::SetUp();
    KPTransformSection::install();
    KPFilterSection::install();
  }

  void openSection(KPSectionType type) {
    switch (type) {
      case KPSectionType::transform:
        screen->toggleTransformSection();
        break;
      case KPSectionType::mask:
        screen->toggleMaskSection();
        break;
      default:
        screen->toggleFilterSection();
        break;
    }
    settle(0.6);
    ASSERT_TRUE(screen->currentSection());
    ASSERT_EQ(screen->currentSection()->sectionType(), type);
  }

  KPSectionType shownSection() const {
    const auto section = screen->currentSection();
    return section ? section->sectionType() : KPSectionType::none;
  }

  std::shared_ptr<KPTransformSection> transformSection() const {
    return std::dynamic_pointer_cast<KPTransformSection>(screen->currentSection());
  }

  bool nudgesShown() const {
    const auto section = transformSection();
    return section && section->stepMoveController() && section->stepMoveController()->isShown();
  }

  // A point of the canvas off the current layer.
  plat::Point offTheLayer() const { return canvasPointOnScreen(0.05, 0.05); }

  struct Way {
    const char* name;
    std::function<void()> undo;
    std::function<void()> redo;
  };
  std::vector<Way> historyWays() {
    const uint32_t control = KeyModifierControl;
    return {
        {"Control+Z and Control+Shift+Z", [=, this] { EXPECT_TRUE(driver->pressKey(Key::Z, control)); },
         [=, this] { EXPECT_TRUE(driver->pressKey(Key::Z, control | KeyModifierShift)); }},
        {"Control+Z and Control+Y", [=, this] { EXPECT_TRUE(driver->pressKey(Key::Z, control)); },
         [=, this] { EXPECT_TRUE(driver->pressKey(Key::Y, control)); }},
        {"the buttons", [this] { driver->tapView(*screen->contextButton(0)); },
         [this] { driver->tapView(*screen->contextButton(1)); }},
    };
  }
};

// Each key reaches what the button does: the home screen's section hears
// undo and redo, the Move section steps the placement history and the
// Erase section the mask history.
TEST_F(KovaKeysAndMouseTest, HistoryKeysSendTheUndoAndRedoButtonsOfEverySection) {
  openTwoPhotos();
  for (const Way& way : historyWays()) {
    SCOPED_TRACE(std::string("home, ") + way.name);
    log->clear();
    way.undo();
    way.redo();
    EXPECT_EQ(*log, (testsupport::RecordingSection::Log{"tools undo", "tools redo"}));
  }

  openSection(KPSectionType::transform);
  const plat::Point c = currentLayerCentreOnScreen();
  driver->drag({c, {c.x + 30, c.y + 20}});
  finishWork();
  const size_t steps = documentHistory()->undoList().size();
  const oZBlendInfo moved = currentLayer()->blendInfo();
  for (const Way& way : historyWays()) {
    SCOPED_TRACE(std::string("Move, ") + way.name);
    way.undo();
    finishWork();
    EXPECT_EQ(documentHistory()->undoList().size(), steps - 1);
    EXPECT_FALSE(oZBlendInfoNearlyEqual(currentLayer()->blendInfo(), moved));
    way.redo();
    finishWork();
    EXPECT_EQ(documentHistory()->undoList().size(), steps);
    EXPECT_TRUE(oZBlendInfoNearlyEqual(currentLayer()->blendInfo(), moved));
  }
  screen->toggleTransformSection();
  settle(0.6);

  openSection(KPSectionType::mask);
  erase();
  const int undos = maskHistory()->numberOfUndo();
  for (const Way& way : historyWays()) {
    SCOPED_TRACE(std::string("Erase, ") + way.name);
    way.undo();
    drainSection();
    EXPECT_EQ(maskHistory()->numberOfUndo(), undos - 1);
    way.redo();
    drainSection();
    EXPECT_EQ(maskHistory()->numberOfUndo(), undos);
  }
}

// Escape takes each section's cancel role, its panel's close button; on the
// home screen, which has none, it does nothing.
TEST_F(KovaKeysAndMouseTest, EscapeClosesEachSectionAsItsCloseButtonDoes) {
  openTwoPhotos();
  // The home screen's bar has no close button; the stand-in tool section's
  // plain panel has one.
  const auto home = std::dynamic_pointer_cast<KPSlidingBottomPanel>(screen->currentSection()->bottomPanel());
  ASSERT_TRUE(home);
  home->closeButton()->setHidden(true);
  for (const KPSectionType type : {KPSectionType::transform, KPSectionType::mask, KPSectionType::filter}) {
    SCOPED_TRACE(KPEditSection::sectionName(type));
    openSection(type);
    EXPECT_TRUE(driver->pressKey(Key::Escape));
    // The panel slides out, then the section closes.
    settle(KPSlidingBottomPanel::kSlideOutDuration + 0.1);
    finishWork();
    EXPECT_EQ(shownSection(), KPSectionType::editor);
    screenshot(std::string("kova_escape_closed_") + KPEditSection::sectionName(type));
  }
  log->clear();
  EXPECT_FALSE(driver->pressKey(Key::Escape));
  settle(0.3);
  EXPECT_EQ(shownSection(), KPSectionType::editor);
  EXPECT_EQ(layers().numberOfLayers(), 2);
}

// The right button is a long press at once: on the home screen's canvas it
// opens the canvas menu, in the Move section the nudges on the layer, and
// the Erase section keeps the press for its brush (no menu there).
TEST_F(KovaKeysAndMouseTest, TheRightButtonReachesWhatALongPressReachesInEachSection) {
  openTwoPhotos();
  // The home screen's section view lets touches through to the canvas, as
  // the tool section's does.
  screen->currentSection()->sectionView()->setUserInteractionEnabled(false);
  driver->rightClick(currentLayerCentreOnScreen());
  EXPECT_TRUE(screen->contextInteraction()->isMenuVisible()) << "home";
  screenshot("kova_right_click_home_menu");
  EXPECT_TRUE(driver->pressKey(Key::Escape));
  settle(0.5);
  ASSERT_FALSE(screen->contextInteraction()->isMenuVisible());

  openSection(KPSectionType::transform);
  driver->rightClick(currentLayerCentreOnScreen());
  settle(0.3);
  EXPECT_TRUE(nudgesShown()) << "Move, on the layer";
  EXPECT_FALSE(screen->contextInteraction()->isMenuVisible());
  screenshot("kova_right_click_move_nudges");
  EXPECT_TRUE(driver->pressKey(Key::Escape));
  settle(0.3);
  EXPECT_FALSE(nudgesShown()) << "Escape closes the nudges first";
  EXPECT_EQ(shownSection(), KPSectionType::transform) << "and leaves the section open";
  driver->rightClick(offTheLayer());
  settle(0.3);
  EXPECT_FALSE(screen->contextInteraction()->isMenuVisible()) << "Move, off the layer";
  screen->toggleTransformSection();
  settle(0.6);

  openSection(KPSectionType::mask);
  driver->rightClick(currentLayerCentreOnScreen());
  settle(0.3);
  EXPECT_FALSE(screen->contextInteraction()->isMenuVisible()) << "Erase";
  EXPECT_EQ(shownSection(), KPSectionType::mask);
}

// A user who presses on the layer, waits a moment and then drags slowly
// (moves a fifth of a second apart, the last one past the long-press time)
// moves the layer the whole way; the nudges stay shut.
TEST_F(KovaKeysAndMouseTest, ALeftButtonHeldStillBeforeADragMovesTheLayerTheWholeWay) {
  openTwoPhotos(kTablet, plat::InterfaceIdiom::Tablet);
  openSection(KPSectionType::transform);
  const plat::Rect shown = KPDataUIInterface::getDataUIInterface()->getImageRectOnScreen();
  const oZBlendInfo before = currentLayer()->blendInfo();
  const plat::Point c = currentLayerCentreOnScreen();
  constexpr double kDrag = 200;
  auto& mouse = driver->desktopInput();
  mouse.mouseDown(c, MouseButton::Left, KeyModifierNone);
  settle(0.25);
  for (int step = 1; step <= 5; ++step) {
    mouse.mouseMove({c.x - kDrag * step / 5, c.y});
    settle(0.2);
  }
  mouse.mouseUp({c.x - kDrag, c.y}, MouseButton::Left);
  finishWork();
  EXPECT_FALSE(nudgesShown());
  const oZBlendInfo after = currentLayer()->blendInfo();
  // Snapping to the canvas edges may hold the box by up to a 40th of the view.
  EXPECT_NEAR((after.offset.x - before.offset.x) * shown.width(), kDrag, shown.width() / 40 + 1);
  EXPECT_NEAR(after.offset.y, before.offset.y, 1e-6);
  screenshot("kova_left_hold_then_drag");
}
