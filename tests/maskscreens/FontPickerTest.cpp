// The font list: built once per run without the program's custom fonts,
// sorted ignoring case, the current font selected (none when it is not
// listed), a pick reported without closing, and in the floating form a
// touch outside reported as a close request that never reaches the screen
// below; the embedded form has no outside close.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "MaskSettingsFixture.h"
#include "core/oZUtility.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "text/oZFontPickerDelegate.h"
#include "text/oZFontPickerViewController.h"
#include "uikit/KPTouchObserver.h"

namespace {

// Keeps picks in order and counts close requests separately, so a test can tell a pick that leaves
// the picker open from a request to close it.
class RecordingFontPickerDelegate : public oZFontPickerDelegate {
 public:
  void fontPickedFontName(oZFontPickerViewController&, const std::string& name) override {
    picked.push_back(name);
  }
  void fontPickerClosed(oZFontPickerViewController&) override { ++closed; }
  std::vector<std::string> picked;
  int closed = 0;
};

class FontPickerTest : public MaskSettingsTest {
 protected:
  void SetUp() override {
    MaskSettingsTest::SetUp();
    presentPhone();
    listener = std::make_shared<RecordingFontPickerDelegate>();
  }
  // The font, the form and the delegate are set before the first call to view(), so they are
  // already in place when the view is built. The wait afterwards lets the screen settle before a
  // test looks at the table or sends touches.
  std::shared_ptr<oZFontPickerViewController> showPicker(std::optional<std::string> current, bool embedded) {
    auto picker = plat::ui::ViewController::make<oZFontPickerViewController>();
    picker->setCurrentFont(std::move(current));
    picker->setSimplistic(embedded);
    picker->setDelegate(listener);
    // The picker covers x from 60 to 310 and y from 100 to 400 in its parent. The touch test
    // relies on this: (150, 250) falls inside and (20, 600) outside.
    picker->view()->setFrame({60, 100, 250, 300});
    screen->view()->addSubview(picker->view());
    settle(0.3);
    return picker;
  }
  std::shared_ptr<RecordingFontPickerDelegate> listener;
};

// Taking each character as unsigned char matters because std::tolower is undefined for negative
// values other than EOF, which bytes above 127 would be where char is signed.
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

TEST_F(FontPickerTest, TheListHoldsNoCustomFontIsSortedAndBuiltOnce) {
  // Held by reference, not copied, so that its address can be compared after two pickers have been
  // shown.
  const auto& names = oZFontPickerViewController::fillInFontNames();
  ASSERT_FALSE(names.empty());
  for (const auto& custom : oZUtility::getCustomFonts())
    EXPECT_EQ(std::find(names.begin(), names.end(), custom), names.end()) << custom;
  // Less-or-equal lets neighbours differ in case alone, since both sides are lowered first.
  for (size_t i = 1; i < names.size(); ++i) EXPECT_LE(lowered(names[i - 1]), lowered(names[i])) << names[i];
  const auto first = showPicker(std::nullopt, false);
  const auto second = showPicker(std::nullopt, true);
  EXPECT_EQ(&oZFontPickerViewController::fillInFontNames(), &names) << "one list for the run";
  EXPECT_EQ(first->fontNameTable()->numberOfRowsInSection(0), static_cast<int64_t>(names.size()));
  EXPECT_EQ(second->fontNameTable()->numberOfRowsInSection(0), static_cast<int64_t>(names.size()));
  first->cleanup();
  second->view()->removeFromSuperview();
  first->view()->removeFromSuperview();
}

TEST_F(FontPickerTest, TheCurrentFontIsSelectedAndAPickDoesNotClose) {
  const auto& names = oZFontPickerViewController::fillInFontNames();
  // Half the size is a valid index for any non-empty list: one name gives 0, five give 2.
  const std::string current = names[names.size() / 2];
  const auto picker = showPicker(current, false);
  const auto selected = picker->fontNameTable()->indexPathForSelectedRow();
  ASSERT_TRUE(selected);
  EXPECT_EQ(names[size_t(selected->row())], current);
  EXPECT_EQ(picker->mHeaderLabel()->frame().height(), 45);
  shot("font_picker_floating");

  // Calls the table's selection callback directly instead of tapping a row, so the result does not
  // depend on where row 0 is scrolled to.
  picker->tableViewDidSelectRowAtIndexPath(*picker->fontNameTable(),
                                           plat::ui::IndexPath::forRowInSection(0, 0));
  EXPECT_EQ(listener->picked, (std::vector<std::string>{names[0]}));
  EXPECT_TRUE(picker->view()->superview()) << "the owner closes it";
  picker->cleanup();

  const auto unlisted = showPicker("NoSuchFont-Regular", true);
  EXPECT_FALSE(unlisted->fontNameTable()->indexPathForSelectedRow());
}

TEST_F(FontPickerTest, OnlyTheFloatingFormClosesOnATouchOutside) {
  const auto picker = showPicker(std::nullopt, false);
  ASSERT_TRUE(picker->mBackgroundView());
  // The hit test comes before the tap to show which view takes the touch; the close count alone
  // would not prove that the screen below is left out.
  EXPECT_EQ(driver->window().hitTestWithEvent({20, 600}, nullptr), picker->mBackgroundView())
      << "a touch outside lands on the clear view, not the screen below";
  driver->tap({20, 600});
  EXPECT_EQ(listener->closed, 1);
  // The count stays at 1 from the tap before, so a touch inside adds no close request.
  driver->tap({150, 250});
  EXPECT_EQ(listener->closed, 1) << "a touch inside";
  picker->cleanup();
  // The picker is still held here, so it is cleanup that drops the clear view, not the picker's
  // destruction.
  EXPECT_FALSE(picker->mBackgroundView());
  picker->view()->removeFromSuperview();

  const auto embedded = showPicker(std::nullopt, true);
  EXPECT_FALSE(embedded->mTouchObserver());
  EXPECT_FALSE(embedded->mBackgroundView());
  // The same point that closed the floating form; the count carries over from above, so 1 means
  // that the embedded form reported nothing.
  driver->tap({20, 600});
  EXPECT_EQ(listener->closed, 1);
}
