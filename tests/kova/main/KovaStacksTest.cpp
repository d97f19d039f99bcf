// The Kova main screen's stacks: screen layers, context-button sets and
// edit sections, the order of the sections' hooks, and the context
// buttons' events.

#include "kova/KovaScreenTest.h"
#include "platform/foundation/CrashReporter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "support/RecordingSection.h"

namespace {

using testsupport::RecordingSection;

class KovaStacksTest : public KovaScreenTest {
 protected:
  void SetUp() override {
    KovaScreenTest::SetUp();
    log = std::make_shared<RecordingSection::Log>();
    for (const auto& [type, name] :
         std::vector<std::pair<KPSectionType, std::string>>{{KPSectionType::editor, "tools"},
                                                            {KPSectionType::transform, "transform"},
                                                            {KPSectionType::mask, "mask"}}) {
      KPKovaViewController::setSectionFactory(type, RecordingSection::factory(type, name, log));
    }
  }

  // The screen with the session screen and the first pass's cover gone.
  void presentIdle(plat::Size size = kPhone, plat::InterfaceIdiom idiom = plat::InterfaceIdiom::Phone) {
    KovaScreenTest::presentIdle(size, idiom);
    log->clear();
  }

  void tapButton(size_t index) { driver->tapView(*screen->contextButton(index)); }

  std::shared_ptr<RecordingSection> current() const {
    return std::dynamic_pointer_cast<RecordingSection>(screen->currentSection());
  }

  std::shared_ptr<RecordingSection::Log> log;
};

class RecordingButtons : public KPContextButtonDelegate {
 public:
  void contextButtonTapped(int64_t index, int64_t setID) override { add("tapped", index, setID); }
  void contextButtonTouchedDown(int64_t index, int64_t setID) override { add("touchedDown", index, setID); }
  void contextButtonReleasedOutside(int64_t index, int64_t setID) override { add("outside", index, setID); }
  void acceptButtonTapped(int64_t setID) override { add("accept", -1, setID); }
  std::vector<std::string> events;

 private:
  void add(const std::string& what, int64_t index, int64_t setID) {
    events.push_back(what + " " + std::to_string(index) + " " + std::to_string(setID));
  }
};

// Move opens the transform section; Erase there switches to the mask
// section once the transform layer has gone; Erase again closes it and the
// tool section shows again.
TEST_F(KovaStacksTest, SectionsOpenSwitchAndCloseInHookOrder) {
  presentIdle();
  tapButton(4);
  EXPECT_EQ(screen->animatingCount(), 2);
  settle(0.5);
  EXPECT_EQ(*log, (std::vector<std::string>{"tools hide", "transform recordSectionForCrashReports",
                                            "transform activate"}));
  EXPECT_EQ(plat::CrashReporter::customKeys()["crash_kova_section"].asString(), "Transform");
  ASSERT_EQ(screen->pushedSections().size(), 2u);
  EXPECT_EQ(screen->currentSection()->sectionType(), KPSectionType::transform);
  ASSERT_EQ(screen->pushedContextButtons().size(), 2u);
  const auto& shown = screen->pushedContextButtons().back();
  EXPECT_EQ(shown.ID, KPKovaViewController::transformContextButtonSetID);
  const auto primary = oZSettings::getSettings().getSchemeColorPrimary();
  EXPECT_EQ(screen->contextButton(4)->backgroundColor(), primary);
  EXPECT_EQ(screen->contextButton(5)->backgroundColor(), KPKovaViewController::contextButtonColor());
  EXPECT_EQ(screen->addLayerButton()->alpha(), 0);
  EXPECT_EQ(screen->pushedUILayers().size(), 2u);
  EXPECT_FALSE(screen->enableContextMenu());
  screenshot("transform-section");

  log->clear();
  tapButton(5);
  // The mask section waits for the transform section's layer to go.
  EXPECT_EQ(*log, (std::vector<std::string>{"transform deactivate", "transform close"}));
  settle(0.6);
  EXPECT_EQ(*log, (std::vector<std::string>{"transform deactivate", "transform close", "transform hide",
                                            "transform didClose", "tools hide",
                                            "mask recordSectionForCrashReports", "mask activate"}));
  EXPECT_EQ(screen->pushedSections().size(), 2u);
  EXPECT_EQ(screen->pushedUILayers().size(), 2u);
  EXPECT_EQ(screen->pushedContextButtons().back().ID, KPKovaViewController::maskContextButtonSetID);
  EXPECT_EQ(screen->contextButton(5)->backgroundColor(), primary);
  EXPECT_EQ(screen->contextButton(4)->backgroundColor(), KPKovaViewController::contextButtonColor());

  log->clear();
  tapButton(5);
  settle(0.6);
  EXPECT_EQ(*log, (std::vector<std::string>{"mask deactivate", "mask close", "mask hide", "mask didClose",
                                            "tools show"}));
  EXPECT_EQ(screen->pushedSections().size(), 1u);
  EXPECT_EQ(screen->pushedUILayers().size(), 1u);
  EXPECT_EQ(screen->pushedContextButtons().size(), 1u);
  EXPECT_TRUE(current()->isVisible());
  EXPECT_EQ(screen->addLayerButton()->alpha(), 1);
  EXPECT_TRUE(screen->enableContextMenu());
  EXPECT_EQ(screen->pushedUILayers()[0].middleView->alpha(), 1);
}

// Taps on the screen's own sets wait for the chrome; a toggle during a
// screen-layer animation is ignored; undo and redo reach the section; the
// rotation hooks reach every section, bottom first.
TEST_F(KovaStacksTest, ChromeAnimationsGateTapsAndRotationReachesEverySection) {
  presentIdle();
  // No time passes between these: the chrome is still moving.
  screen->toggleTransformSection();
  screen->contextButton(0)->sendActionsForControlEvents(plat::ui::ControlEventTouchUpInside);
  screen->toggleMaskSection();
  settle(0.5);
  EXPECT_EQ(*log, (std::vector<std::string>{"tools hide", "transform recordSectionForCrashReports",
                                            "transform activate"}));
  EXPECT_EQ(screen->pushedSections().size(), 2u);
  EXPECT_EQ(screen->currentSection()->sectionType(), KPSectionType::transform);
  log->clear();
  tapButton(0);
  tapButton(1);
  screen->changeOrientationTo(3);
  EXPECT_EQ(*log,
            (std::vector<std::string>{"transform undo", "transform redo", "tools orientationWillChangeTo 4",
                                      "transform orientationWillChangeTo 4"}));
  settle(0.4);
  EXPECT_EQ(*log,
            (std::vector<std::string>{"transform undo", "transform redo", "tools orientationWillChangeTo 4",
                                      "transform orientationWillChangeTo 4", "tools orientationChangedTo 1",
                                      "transform orientationChangedTo 1"}));
  // A covered section draws no frames.
  const auto tools = std::dynamic_pointer_cast<RecordingSection>(screen->pushedSections()[0]);
  const int framesBefore = tools->frames;
  settle(0.2);
  EXPECT_EQ(tools->frames, framesBefore);
  EXPECT_GT(current()->frames, 0);
}

// A section asking to finish is closed only while it is the current one.
TEST_F(KovaStacksTest, AFinishedSectionClosesOnlyWhenCurrent) {
  presentIdle();
  screen->sectionFinished(*screen->pushedSections()[0]);
  screen->openTransformSection();
  settle(0.5);
  screen->sectionFinished(*screen->pushedSections()[0]);
  EXPECT_EQ(screen->pushedSections().size(), 2u);
  screen->sectionFinished(*screen->currentSection());
  settle(0.5);
  EXPECT_EQ(screen->pushedSections().size(), 1u);
}

// A layer with only a bottom bar and a set with only right button 2 (no
// caption): the old top and overlay stay, the old bar stays under the new
// one, the buttons and captions follow the set; popping brings all back.
TEST_F(KovaStacksTest, ALayerAndItsSetChangeOnlyWhatTheyBring) {
  const std::vector<std::pair<std::string, std::pair<plat::Size, plat::InterfaceIdiom>>> devices{
      {"phone", {kPhone, plat::InterfaceIdiom::Phone}}, {"tablet", {kTablet, plat::InterfaceIdiom::Tablet}}};
  for (const auto& [name, device] : devices) {
    SCOPED_TRACE(name);
    presentIdle(device.first, device.second);
    const auto root = screen->pushedUILayers()[0];
    auto bar = plat::ui::ViewController::make<plat::ui::ViewController>();
    bar->view()->setBackgroundColor(plat::graphics::Color{0.8, 0.3, 0.1, 1});
    auto buttons = std::make_shared<RecordingButtons>();
    KPContextButtonSet set;
    set.ID = 77;
    set.delegate = buttons;
    set.right[1].iconName = "compareImage";
    bool pushed = false;
    screen->pushUILayerAnimatedCompletion({nullptr, nullptr, bar, false, true, false}, true,
                                          [&] { pushed = true; });
    screen->pushContextButtonsAnimated(set, true);
    EXPECT_TRUE(screen->isUILayerAnimating());
    settle(0.3);
    EXPECT_TRUE(pushed);
    EXPECT_FALSE(screen->isUILayerAnimating());
    EXPECT_EQ(root.middleView->alpha(), 1);
    EXPECT_EQ(root.bottomBar->view()->alpha(), 1);
    EXPECT_EQ(bar->view()->alpha(), 1);
    EXPECT_EQ(bar->parentViewController(), screen);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(screen->contextButton(i)->alpha(), i == 4 ? 1 : 0) << i;
    EXPECT_EQ(screen->rightButton2Label()->alpha(), 0);
    EXPECT_EQ(screen->rightButton3Label()->alpha(), 0);
    EXPECT_EQ(screen->addLayerButton()->alpha(), 0);
    screenshot("test-layer-" + name);

    // Events go to the shown set's delegate with its ID.
    tapButton(4);
    screen->contextButton(4)->sendActionsForControlEvents(plat::ui::ControlEventTouchUpOutside);
    screen->showAcceptButton(true);
    settle(0.3);
    driver->tapView(*screen->acceptButton());
    screen->acceptButton()->sendActionsForControlEvents(plat::ui::ControlEventTouchDown);
    EXPECT_EQ(buttons->events,
              (std::vector<std::string>{"touchedDown 4 77", "tapped 4 77", "outside 4 77", "accept -1 77"}));

    screen->popContextButtonsAnimated(false);
    screen->popUILayerAnimatedCompletion(false, {});
    settle(0.1);
    EXPECT_EQ(bar->view()->superview(), nullptr);
    EXPECT_FALSE(bar->parentViewController());
    for (const size_t i : {0, 1, 4, 5}) {
      EXPECT_EQ(screen->contextButton(i)->alpha(), 1) << i;
      EXPECT_TRUE(screen->contextButton(i)->isEnabled()) << i;
    }
    EXPECT_EQ(screen->rightButton2Label()->alpha(), 1);
    EXPECT_EQ(screen->addLayerButton()->alpha(), 1);
    EXPECT_EQ(screen->acceptButton()->alpha(), 0);
    closeScreen();
  }
}

// Popping empty stacks does nothing and drops the completion; a set with
// every field empty hides every button and both captions.
TEST_F(KovaStacksTest, EmptyStacksAndEmptySets) {
  presentIdle();
  screen->pushContextButtonsAnimated(KPContextButtonSet{}, false);
  settle(0.1);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(screen->contextButton(i)->alpha(), 0) << i;
  EXPECT_EQ(screen->rightButton2Label()->alpha(), 0);
  EXPECT_EQ(screen->rightButton3Label()->alpha(), 0);
  for (int pop = 0; pop < 3; ++pop) screen->popContextButtonsAnimated(false);
  EXPECT_TRUE(screen->pushedContextButtons().empty());
  int completions = 0;
  screen->popUILayerAnimatedCompletion(false, [&] { ++completions; });
  screen->popUILayerAnimatedCompletion(false, [&] { ++completions; });
  settle(0.1);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(screen->pushedUILayers().empty());
  // A release with no set shown reaches no one.
  screen->contextButton(0)->sendActionsForControlEvents(plat::ui::ControlEventTouchUpInside);
  EXPECT_TRUE(log->empty());
}

// A highlight is a green disc over the button named (4: right button 1)
// that comes and goes in 0.4 s; an unknown number does nothing.
TEST_F(KovaStacksTest, AHighlightFlashesOverItsButtonAndGoes) {
  presentIdle();
  const auto& views = screen->containerView()->subviews();
  const size_t before = views.size();
  screen->highlightContextButton(7);
  EXPECT_EQ(views.size(), before);
  screen->highlightContextButton(4);
  ASSERT_EQ(views.size(), before + 1);
  const auto disc = views.back();
  EXPECT_EQ(disc->frame(), screen->contextButton(3)->frame());
  EXPECT_EQ(disc->backgroundColor(), (plat::graphics::Color{0, 1, 0, 1}));
  settle(0.6);
  EXPECT_EQ(views.size(), before);
  EXPECT_FALSE(disc->superview());
}

}  // namespace
