/*
 * Drives a text field and a text view with typed text, key presses and pasteboard commands sent
 * through a headless window. Input goes to whichever view has focus, and a field's delegate can
 * refuse a change before it lands. The tests follow the text, the selection and the order of
 * delegate calls. The last one watches the shared keyboard through its notifications and its text
 * input hook while focus moves between two views.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/photos/Pasteboard.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

using namespace plat;
using namespace plat::ui;

namespace {

// Refuses digits and records what it was told.
class DigitRefuser : public TextFieldDelegate {
 public:
  std::vector<std::string> log;
  bool textFieldShouldChangeCharactersInRangeReplacementString(TextField&, TextRange,
                                                               const std::string& text) override {
    // One digit refuses the whole replacement, not just that character. An empty replacement has
    // no digit and passes.
    return text.find_first_of("0123456789") == std::string::npos;
  }
  void textFieldDidBeginEditing(TextField&) override { log.push_back("begin"); }
  void textFieldDidEndEditing(TextField&) override { log.push_back("end"); }
  bool textFieldShouldReturn(TextField& field) override {
    log.push_back("return");
    // Giving up focus here makes the field report the end of editing, so "return" has to be logged
    // first to come before "end".
    field.resignFirstResponder();
    return true;
  }
};

class TextInputTest : public ::testing::Test {
 protected:
  HeadlessDriver driver{{.size = {400, 300}}};
  std::shared_ptr<TextField> field = View::make<TextField>(Rect{20, 20, 200, 30});
  std::shared_ptr<DigitRefuser> delegate = std::make_shared<DigitRefuser>();

  void SetUp() override {
    driver.window().addSubview(field);
    field->setDelegate(delegate);
  }
};

TEST_F(TextInputTest, TextTypedIntoATextField) {
  EXPECT_FALSE(driver.typeText("ignored"));  // nothing has focus yet
  int changes = 0;
  field->addTargetActionForControlEvents(
      this, [&](Control&) { ++changes; }, ControlEventEditingChanged);
  driver.tapView(*field);
  ASSERT_TRUE(field->isFirstResponder());
  EXPECT_TRUE(driver.typeText("héllo"));
  // The result is true although the text is refused: it tells that a view had focus, not that the
  // text changed.
  EXPECT_TRUE(driver.typeText("42"));  // refused by the delegate
  driver.pressKey(Key::Backspace);     // removes one character, not one byte
  driver.pressKey(Key::Left);
  driver.typeText(" w");
  // "héllo" loses its last letter, the caret steps back over one "l", and " w" goes in before it.
  EXPECT_EQ(field->text(), "hél wl");
  // The three edits are the first string, the backspace and " w". Refused text and caret moves do
  // not count.
  EXPECT_EQ(changes, 3);

  driver.pressKey(Key::A, KeyModifierControl);
  // Ranges count characters: "hél wl" is 6 long, though it takes 7 bytes in UTF-8.
  EXPECT_EQ(field->selectedRange(), (TextRange{0, 6}));
  driver.typeText("new\nline");  // one line only
  EXPECT_EQ(field->text(), "newline");

  driver.pressKey(Key::Return);
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_EQ(delegate->log, (std::vector<std::string>{"begin", "return", "end"}));
}

TEST_F(TextInputTest, ShiftArrowsGrowTheSelectionFromItsAnchor) {
  field->setText("abcdef");
  field->becomeFirstResponder();
  driver.pressKey(Key::Left);
  driver.pressKey(Key::Left, KeyModifierShift);
  driver.pressKey(Key::Left, KeyModifierShift);
  // The caret starts at the end, 6, and the plain Left puts the anchor at 5. Two shifted steps
  // reach 3, giving location 3 and length 2.
  EXPECT_EQ(field->selectedRange(), (TextRange{3, 2}));
  driver.pressKey(Key::Right, KeyModifierShift);
  // The moving end goes back to 4 while the anchor stays at 5, so Delete then removes just "e".
  EXPECT_EQ(field->selectedRange(), (TextRange{4, 1}));
  driver.pressKey(Key::Delete);
  EXPECT_EQ(field->text(), "abcdf");
  // A byte that cannot start a character and a lead byte with nothing after it each decode to one
  // replacement character.
  EXPECT_EQ(TextEditingBuffer::decode("a\xff\xc3"), (std::u32string{U'a', 0xFFFD, 0xFFFD}));
}

TEST_F(TextInputTest, CutCopyAndPasteGoThroughThePasteboard) {
  field->setText("one two");
  field->becomeFirstResponder();
  // Location 0 and length 4 take in the space, which is why the pasted text ends with one.
  field->setSelectedRange({0, 4});
  driver.pressKey(Key::X, KeyModifierControl);
  EXPECT_EQ(field->text(), "two");
  driver.pressKey(Key::End);
  driver.pressKey(Key::V, KeyModifierControl);
  EXPECT_EQ(field->text(), "twoone ");
  photos::Pasteboard::general().setString("line\nbreak 7");
  driver.pressKey(Key::V, KeyModifierControl);  // refused: has a digit
  EXPECT_EQ(field->text(), "twoone ");
  photos::Pasteboard::general().setString("a\nb");
  driver.pressKey(Key::V, KeyModifierControl);  // one line
  EXPECT_EQ(field->text(), "twoone ab");

  field->setSecureTextEntry(true);
  field->selectAll();
  driver.pressKey(Key::C, KeyModifierControl);
  // Copying from a secure field leaves the pasteboard as it was, so the earlier string is still
  // there.
  EXPECT_EQ(photos::Pasteboard::general().string(), "a\nb");
}

TEST_F(TextInputTest, KeyboardShowsAndHidesWithItsFrame) {
  std::vector<std::pair<std::string, Rect>> posted;
  auto& center = NotificationCenter::defaultCenter();
  for (const char* name : {kKeyboardWillShowNotification, kKeyboardDidHideNotification}) {
    center.addObserver(this, name, nullptr, [&](const Notification& note) {
      // The frame travels as four numbers in the order x, y, width, height.
      const auto& frame = note.userInfo[kKeyboardFrameEndUserInfoKey];
      posted.push_back({note.name, Rect{frame[0].asDouble(), frame[1].asDouble(), frame[2].asDouble(),
                                        frame[3].asDouble()}});
    });
  }
  std::vector<bool> textInput;
  Keyboard::shared().setTextInputHook([&](bool on) { textInput.push_back(on); });

  auto other = View::make<TextView>(Rect{20, 100, 200, 100});
  driver.window().addSubview(other);
  field->becomeFirstResponder();
  driver.tapView(*other);  // focus moves without hiding in between
  EXPECT_TRUE(other->isFirstResponder());
  driver.typeText("two");
  driver.pressKey(Key::Return);
  driver.typeText("lines");
  // Return adds a line break in a text view, where in the field it went to the delegate.
  EXPECT_EQ(other->text(), "two\nlines");
  other->resignFirstResponder();
  other.reset();
  // The center is shared and outlives this test, while the observer writes to a local vector.
  center.removeObserver(this);

  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].second, (Rect{0, 180, 400, 120}));
  // The hidden frame keeps its size and starts at y = 300, just below the 300 point high window.
  EXPECT_EQ(posted[1].second, (Rect{0, 300, 400, 120}));
  EXPECT_EQ(textInput, (std::vector<bool>{true, false}));
}

}  // namespace
