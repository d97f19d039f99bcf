// The text entry dialog and the tile texture strip on a headless phone:
// what accepting writes and tells, the layout over the keyboard (also a
// hardware keyboard's frame past the bottom), the one dialog at a time;
// the strip's items, reports, marks and its close by an outside touch.
// Screenshots of the dialog per tab and of the strip.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "features/FeatureScreenTest.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextView.h"
#include "text/KPTileTextureDelegate.h"
#include "text/KPTileTexturePicker.h"
#include "text/oZFontPickerViewController.h"
#include "text/oZTextPickerViewController.h"
#include "text/oZTextPickerViewControllerDelegate.h"
#include "uikit/oZPaletteColorViewController.h"
#include "uikit/oZSegmentedControl.h"

namespace {

using plat::graphics::Color;

// Goes through the application data, so a test prepares and inspects the same settings that the
// dialog reads and writes.
std::shared_ptr<oZFeatureSettingsStore> entryStore() {
  return oZAppData::getAppData()->featureSettings();
}

// Keeps the calls as words in one list, so that a test can check their order and number together.
class RecordingTextPickerDelegate : public oZTextPickerViewControllerDelegate {
 public:
  std::vector<std::string> calls;
  void textPickerTextModified() override { calls.push_back("modified"); }
  void textPickerClosed() override { calls.push_back("closed"); }
};

class RecordingTileDelegate : public KPTileTextureDelegate {
 public:
  std::vector<int32_t> tiles;
  int closes = 0;
  void tileSelected(int32_t index) override { tiles.push_back(index); }
  void tilePickerClosed() override { ++closes; }
};

// Runs the text entry dialog on the headless screen. The dialog and the keyboard are reached
// through static functions and would outlive a test, so both are put back to their starting state
// around each one. Tests call open(), act on the returned dialog, and then look at the settings
// store and at the recorder.
class TextEntryDialogTest : public FeatureScreenTest {
 protected:
  void SetUp() override {
    FeatureScreenTest::SetUp();
    plat::ui::Keyboard::shared().reset();
    // The dialog's layout is checked against this object's top bar height, so it must exist before
    // a dialog is opened.
    KPDataUIInterface::create();
  }
  void TearDown() override {
    // The dialog goes first, while the screen from the base class is still there; the base class
    // is torn down last.
    oZTextPickerViewController::hide();
    plat::ui::Keyboard::shared().reset();
    FeatureScreenTest::TearDown();
  }
  // The dialog as a text tool opens it, with the recorder as its delegate.
  std::shared_ptr<oZTextPickerViewController> open() {
    // With a custom font in use the dialog is told that there is no font to preselect.
    // AcceptWritesExactlyWhatChanged relies on this: fontName() is then empty, and accepting must
    // leave the custom font alone.
    if (entryStore()->textToolUsingCustomFont())
      oZTextPickerViewController::showWithFont(std::nullopt);
    else
      oZTextPickerViewController::show();
    // The delegate is set after the dialog is shown. The half second that follows lets the opening
    // run to its end before a test looks at it.
    oZTextPickerViewController::setDelegate(recorder);
    driver->advance(0.5);
    return oZTextPickerViewController::current();
  }
  // Posts the notification that a keyboard sends when it has appeared, with its frame as the four
  // numbers x, y, width and height. Tests can so present frames that the headless keyboard does
  // not have by itself.
  static void postKeyboardFrame(plat::Rect frame) {
    plat::NotificationCenter::defaultCenter().post(
        plat::ui::kKeyboardDidShowNotification, nullptr,
        plat::Value::dictionary(
            {{plat::ui::kKeyboardFrameEndUserInfoKey,
              plat::Value::array({frame.origin.x, frame.origin.y, frame.size.width, frame.size.height})}}));
  }

  std::shared_ptr<RecordingTextPickerDelegate> recorder = std::make_shared<RecordingTextPickerDelegate>();
};

TEST_F(TextEntryDialogTest, TheDefaultTextIsSelectedAndTypingReplacesIt) {
  ASSERT_EQ(entryStore()->textToolText(), L("Double tap to edit"));
  const auto dialog = open();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->view()->alpha(), 1);
  // The text view has the keyboard from the start and its placeholder is selected, so the typing
  // below replaces the words and does not add to them.
  EXPECT_EQ(plat::ui::Keyboard::shared().firstResponder(), dialog->textView().get());
  screenshot("text_dialog_keyboard");
  ASSERT_TRUE(driver->typeText("Hello"));
  EXPECT_EQ(dialog->textView()->text(), "Hello");
  dialog->accept();
  EXPECT_EQ(entryStore()->textToolText(), "Hello");
  // The order matters: the change is reported first, then the closing.
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"modified", "closed"}));
  // The class has let go of the dialog, but the local pointer keeps the object alive, so its view
  // can still be asked for its superview.
  EXPECT_FALSE(oZTextPickerViewController::current());
  EXPECT_FALSE(dialog->view()->superview());
}

TEST_F(TextEntryDialogTest, AcceptWritesExactlyWhatChanged) {
  // One way of using the dialog and what must be left in the store afterwards. customFont is the
  // state before opening and usingCustomFont the one expected after accepting; they differ where a
  // font is picked.
  struct Case {
    std::string label;
    bool customFont;
    std::function<void(oZTextPickerViewController&, plat::ui::HeadlessDriver&)> act;
    std::string text, font;
    bool usingCustomFont;
    int64_t alignment;
    Color color;
    std::vector<std::string> calls;
  };
  const Color white = Color::white();
  // Spaces alone count as no entry: the old text stays and no "modified" is sent. Text with words
  // in it is stored untrimmed, double spaces included. Where something did change, "modified"
  // comes before "closed".
  const std::vector<Case> cases{
      {"nothing changed",
       false,
       [](auto&, auto&) {},
       "Old words",
       "Arial-BoldMT",
       false,
       1,
       white,
       {"closed"}},
      {"spaces only keep the old text",
       false,
       [](auto&, auto& d) { d.typeText("   "); },
       "Old words",
       "Arial-BoldMT",
       false,
       1,
       white,
       {"closed"}},
      {"new words keep their spaces",
       false,
       [](auto&, auto& d) { d.typeText(" two  words "); },
       " two  words ",
       "Arial-BoldMT",
       false,
       1,
       white,
       {"modified", "closed"}},
      {"colour only with a custom font",
       true,
       [](auto& dialog, auto&) {
         // A change of colour must not touch the font: the store keeps "Abibas" and its custom
         // font flag. The bytes 0, 255, 0, 255 arrive there as the colour {0, 1, 0, 1}.
         dialog.color();
         dialog.colorChanged(oZRGBAColor{{0, 255, 0, 255}});
       },
       "Old words",
       "Abibas",
       true,
       1,
       Color{0, 1, 0, 1},
       {"modified", "closed"}},
      {"a picked font",
       true,
       [](auto& dialog, auto&) {
         // The font tab is opened before its picker is handed to the callback. Picking a font from
         // the list also ends the use of the custom one, so the flag is expected to be false
         // afterwards.
         dialog.font();
         dialog.fontPickedFontName(*dialog.fontPicker(), "DejaVuSans");
       },
       "Old words",
       "DejaVuSans",
       false,
       1,
       white,
       {"modified", "closed"}},
      {"right alignment",
       false,
       [](auto& dialog, auto&) { dialog.segmentControlSegmentSelected(*dialog.alignmentSegment(), 2); },
       "Old words",
       "Arial-BoldMT",
       false,
       2,
       white,
       {"modified", "closed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The cases share one store and one recorder, and each accept may write to them. Both are put
    // back here, or one case's font or calls would show up in the next.
    entryStore()->resetTextData();
    entryStore()->setTextToolText("Old words");
    entryStore()->setTextToolUsingCustomFont(c.customFont);
    if (c.customFont) entryStore()->setTextToolFont("Abibas");
    recorder->calls.clear();
    const auto dialog = open();
    ASSERT_TRUE(dialog);
    // With a custom font in use the list opens without a choice.
    EXPECT_EQ(dialog->fontName().has_value(), !c.customFont);
    // "Old words" is not the placeholder, so the test selects it itself; typed text then replaces
    // it whole.
    dialog->textView()->selectAll();
    c.act(*dialog, *driver);
    dialog->accept();
    EXPECT_EQ(entryStore()->textToolText(), c.text);
    EXPECT_EQ(entryStore()->textToolFont(), c.font);
    EXPECT_EQ(entryStore()->textToolUsingCustomFont(), c.usingCustomFont);
    EXPECT_EQ(entryStore()->textToolTextAlignment(), c.alignment);
    EXPECT_EQ(entryStore()->textToolColor(), c.color);
    EXPECT_EQ(recorder->calls, c.calls);
  }
}

TEST_F(TextEntryDialogTest, TheCrossDiscardsEveryChoice) {
  entryStore()->setTextToolText("Kept");
  const auto dialog = open();
  ASSERT_TRUE(dialog);
  // One choice each for the text, the alignment and the colour, so that a field written before
  // accepting would be found in the store.
  driver->typeText("Gone");
  dialog->segmentControlSegmentSelected(*dialog->alignmentSegment(), 0);
  dialog->colorChanged(oZRGBAColor{{0, 0, 255, 255}});
  dialog->crossButtonPressed();
  EXPECT_EQ(entryStore()->textToolText(), "Kept");
  EXPECT_EQ(entryStore()->textToolTextAlignment(), 1);
  EXPECT_EQ(entryStore()->textToolColor(), Color::white());
  // The cross reports the closing but no modification.
  EXPECT_EQ(recorder->calls, std::vector<std::string>{"closed"});
}

TEST_F(TextEntryDialogTest, OneDialogAtATime) {
  const auto first = open();
  oZTextPickerViewController::show();
  EXPECT_EQ(oZTextPickerViewController::current(), first);
  // current() could return the first dialog while a second view lay on the screen, so the views
  // themselves are counted too.
  int dialogs = 0;
  for (const auto& child : screen->view()->subviews()) dialogs += child == first->view();
  EXPECT_EQ(dialogs, 1);
}

TEST_F(TextEntryDialogTest, AreasFollowTheKeyboardUntilATabWasOpened) {
  const auto dialog = open();
  ASSERT_TRUE(dialog);
  const double height = kPhone.height;
  const plat::Rect keyboard = plat::ui::Keyboard::shared().frame();
  ASSERT_GT(keyboard.size.height, 0);
  EXPECT_FALSE(dialog->hasExternalKeyboard());
  // From the bottom up: the base panel is as high as the keyboard, the top panel ends where the
  // keyboard begins, and the alignment control ends where the top panel begins. The text starts
  // below the top bar. The small tolerance allows for rounding in the sums.
  EXPECT_NEAR(dialog->basePanelView()->frame().size.height, keyboard.size.height, 1e-9);
  EXPECT_NEAR(dialog->topPanelView()->frame().maxY(), height - keyboard.size.height, 1e-9);
  EXPECT_NEAR(dialog->alignmentSegment()->frame().maxY(), dialog->topPanelView()->frame().minY(), 1e-9);
  EXPECT_NEAR(dialog->textView()->frame().minY(), KPDataUIInterface::getDataUIInterface()->topBarHeight(),
              1e-9);

  // A hardware keyboard: only its bar on screen, the frame runs past the bottom.
  postKeyboardFrame({0, height - 44, kPhone.width, 300});
  EXPECT_TRUE(dialog->hasExternalKeyboard());
  // The base panel takes the full 300 from the bottom edge, not the visible 44, which leaves the
  // other tabs room for their content.
  EXPECT_EQ(dialog->basePanelView()->frame(), (plat::Rect{0, height - 300, kPhone.width, 300}));

  // Opening a tab ends the following of the keyboard. The later frame with a height of 200 must
  // not shrink the panel, or the open picker would jump.
  dialog->font();
  driver->advance(0.3);
  EXPECT_TRUE(dialog->tabChanged());
  EXPECT_EQ(dialog->selectedSection(), oZTextPickerViewController::kFontSection);
  EXPECT_EQ(dialog->fontPicker()->view()->frame(), dialog->basePanelView()->bounds());
  EXPECT_TRUE(dialog->fontPicker()->simplistic());
  screenshot("text_dialog_font");
  postKeyboardFrame({0, height - 200, kPhone.width, 200});
  EXPECT_EQ(dialog->basePanelView()->frame(), (plat::Rect{0, height - 300, kPhone.width, 300}));

  dialog->color();
  driver->advance(0.3);
  EXPECT_EQ(dialog->selectedSection(), oZTextPickerViewController::kColorSection);
  // The tabs share the base panel, so the picker of the tab that was left must be taken out of it.
  EXPECT_FALSE(dialog->fontPicker()->view()->superview());
  screenshot("text_dialog_color");

  // Tapping into the text brings the keyboard tab back.
  dialog->textView()->becomeFirstResponder();
  EXPECT_EQ(dialog->selectedSection(), oZTextPickerViewController::kKeyboardSection);
  EXPECT_FALSE(dialog->colorPicker()->view()->superview());
}

TEST(TextEntryAlignmentTest, IndexAndAlignmentAreTheSameNumberWithinOneToFour) {
  // Numbers from 1 to 4 pass through unchanged in both directions; anything outside, such as -1 or
  // 5, becomes 0.
  for (const auto& [in, out] :
       std::vector<std::pair<int64_t, int64_t>>{{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {4, 4}, {5, 0}}) {
    EXPECT_EQ(oZTextPickerViewController::alignmentToIndex(in), out);
    EXPECT_EQ(oZTextPickerViewController::indexToAlignment(in), out);
  }
}

// Shows the tile strip above a panel of fixed height and records what it reports.
class TileTexturePickerTest : public FeatureScreenTest {
 protected:
  std::shared_ptr<KPTileTexturePicker> showStrip() {
    auto picker = plat::ui::ViewController::make<KPTileTexturePicker>();
    // The delegate is in place before the strip appears, so no report can be missed.
    picker->setDelegate(recorder);
    picker->showColorPickerAbove(kPanelHeight);
    driver->advance(0.3);
    return picker;
  }
  void tapItem(KPTileTexturePicker& picker, int64_t item) {
    const auto row = picker.patternCollectionView();
    const auto path = plat::ui::IndexPath::forItemInSection(item, 0);
    // The strip is scrolled without animation and laid out at once, so that an item beyond the
    // edge, such as number 24, has a cell on screen to tap.
    row->scrollToItemAtIndexPathAtScrollPositionAnimated(path, plat::ui::ScrollPositionRight, false);
    row->layoutIfNeeded();
    const auto cell = row->cellForItemAtIndexPath(path);
    // ASSERT leaves just this helper, not the test that called it. The missing index in the
    // recorder then fails there as well.
    ASSERT_TRUE(cell);
    driver->tapView(*cell);
    driver->advance(0.1);
  }
  static constexpr int kPanelHeight = 124;
  std::shared_ptr<RecordingTileDelegate> recorder = std::make_shared<RecordingTileDelegate>();
};

TEST_F(TileTexturePickerTest, AStripOf25SquareTilesAboveThePanel) {
  const auto picker = showStrip();
  EXPECT_EQ(picker->view()->frame(),
            (plat::Rect{0, kPhone.height - KPTileTexturePicker::kHeight - kPanelHeight, kPhone.width, 80}));
  EXPECT_EQ(picker->view()->alpha(), 1);
  EXPECT_EQ(picker->patternCollectionView()->numberOfItemsInSection(0), 25);
  // The tiles are square, with a side equal to the height of the row less the inset.
  const plat::Size item = picker->collectionFlow()->itemSize();
  EXPECT_EQ(item.width, item.height);
  EXPECT_EQ(item.height, picker->patternCollectionView()->bounds().size.height - KPTileTexturePicker::kInset);
  EXPECT_EQ(picker->selectedTile(), -1);
  screenshot("text_tile_strip");
}

TEST_F(TileTexturePickerTest, TapsReportTheirIndicesAndMarkTheLast) {
  const auto picker = showStrip();
  tapItem(*picker, 2);
  tapItem(*picker, 24);
  EXPECT_EQ(recorder->tiles, (std::vector<int32_t>{2, 24}));
  const auto selected = picker->patternCollectionView()->indexPathsForSelectedItems();
  // The second tap takes the mark from the first, so one item is selected although two were
  // reported. The strip also stays open, ready for another choice.
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0].item, 24);
  EXPECT_TRUE(picker->view()->superview());
  EXPECT_EQ(recorder->closes, 0);
}

TEST_F(TileTexturePickerTest, AnOutsideTouchClosesItOnce) {
  const auto picker = showStrip();
  // The observer's report of a touch outside the strip.
  const auto outside = [&] {
    picker->touchedOutside(*picker->touchObserver());
    // The closing needs this time to finish; the view's superview is checked after it.
    driver->advance(0.4);
  };
  outside();
  EXPECT_FALSE(picker->view()->superview());
  EXPECT_EQ(recorder->closes, 1);
  // A strip that is already closed must not report again, since its delegate would take that for a
  // second closing.
  outside();
  EXPECT_EQ(recorder->closes, 1);
  // Shown again, it closes again.
  picker->showColorPickerAbove(kPanelHeight);
  driver->advance(0.3);
  outside();
  EXPECT_EQ(recorder->closes, 2);
}

TEST_F(TileTexturePickerTest, TheSelectedTileIsClamped) {
  const auto picker = showStrip();
  struct Case {
    int32_t given, stored;
    size_t marked;
  };
  // With 25 tiles the highest index is 24, so 30 becomes 24. Anything below zero becomes -1, no
  // tile. The cases run on one picker, so -5 must also remove the mark that the first case left.
  for (const Case c : {Case{30, 24, 1}, Case{-5, -1, 0}, Case{7, 7, 1}}) {
    SCOPED_TRACE(c.given);
    picker->setSelectedTile(c.given);
    EXPECT_EQ(picker->selectedTile(), c.stored);
    EXPECT_EQ(picker->patternCollectionView()->indexPathsForSelectedItems().size(), c.marked);
  }
}

}  // namespace
