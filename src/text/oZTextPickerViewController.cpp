/*
 * Runs the one text entry dialog: show() builds it over the top controller's view and focuses its
 * text, and the keyboard's notification then lays the panels out and fades them in. The font and
 * colour tabs lower the keyboard and put a picker in the area it took up. Picks made in the dialog
 * are kept in members and shown on the text at once; accept() writes those that differ to the
 * settings store, tells the delegate and closes through hide(), which also frees the shared slot
 * for the next show().
 */
#include "text/oZTextPickerViewController.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProcessCache.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/VisualEffectView.h"
#include "text/oZFontPickerViewController.h"
#include "text/oZTextPickerViewControllerDelegate.h"
#include "uikit/oZPaletteColorViewController.h"
#include "uikit/oZSegmentedControl.h"

using plat::Rect;
using plat::graphics::Color;
namespace ui = plat::ui;

namespace {

constexpr uint32_t kFollowSize = ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight;
constexpr double kTextViewHeight = 140;
constexpr double kTextViewInset = 20;
constexpr double kTabWidth = 60;
constexpr double kAcceptWidth = 80;

// Holds the open dialog, or null when there is none. A reference is returned because show() fills
// the slot and hide() empties it; the slot owns the controller while the dialog is open.
std::shared_ptr<oZTextPickerViewController>& instance() {
  static plat::ProcessCache<std::shared_ptr<oZTextPickerViewController>> dialog;
  return *dialog;
}

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

// Keeps accept() from storing a blank text. Only the space character counts as blank: an empty
// text or a run of spaces gives false, a lone newline gives true.
bool hasCharactersBesideSpaces(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c != ' '; });
}

std::optional<Rect> keyboardFrameOf(const plat::Notification& notification) {
  const plat::Value* frame = notification.userInfo.find(ui::kKeyboardFrameEndUserInfoKey);
  const auto* numbers = frame ? frame->getArray() : nullptr;
  if (!numbers || numbers->size() != 4) {
    plat::logWarning("A keyboard notification without its frame");
    return std::nullopt;
  }
  return Rect{(*numbers)[0].asDouble(), (*numbers)[1].asDouble(), (*numbers)[2].asDouble(),
              (*numbers)[3].asDouble()};
}

}  // namespace

oZTextPickerViewController::~oZTextPickerViewController() = default;

// ---- The one dialog ----

std::shared_ptr<oZTextPickerViewController> oZTextPickerViewController::current() {
  return instance();
}

// Does nothing while a dialog is open. A new one is added fully transparent and becomes visible
// through keyboardDidShow, so the text view must take the focus for anything to appear.
void oZTextPickerViewController::show() {
  const auto top = oZUtility::topMostController();
  if (!top) {
    plat::logWarning("The text entry dialog has no screen to show on");
    return;
  }
  auto& dialog = instance();
  if (dialog) return;
  dialog = ui::ViewController::make<oZTextPickerViewController>();
  const auto root = dialog->view();
  root->setFrame(top->view()->bounds());
  top->view()->addSubview(root);
  // The keyboard comes up once the text is on screen.
  dialog->textView_->becomeFirstResponder();
  const auto& keyboard = ui::Keyboard::shared();
  // With a keyboard already on screen, focusing the text may bring no new notification, and the
  // dialog would stay transparent. One is then built by hand, its frame in the x, y, width, height
  // order that keyboardFrameOf reads.
  if (!dialog->mIAmVisible && keyboard.isVisible() && keyboard.firstResponder() == dialog->textView_.get()) {
    plat::Notification shown{ui::kKeyboardDidShowNotification, &keyboard, plat::Value()};
    const Rect frame = keyboard.frame();
    shown.userInfo = plat::Value::dictionary(
        {{ui::kKeyboardFrameEndUserInfoKey,
          plat::Value::array({frame.origin.x, frame.origin.y, frame.size.width, frame.size.height})}});
    if (!dialog->mIAmVisible) dialog->keyboardDidShow(shown);
  }
}

// Also works on an open dialog: show() then returns early and the font is still selected. Without
// a screen to show on there is no current dialog and the font is dropped.
void oZTextPickerViewController::showWithFont(const std::optional<std::string>& fontName) {
  show();
  if (const auto dialog = current()) dialog->selectFont(fontName);
}

// The delegate belongs to the open dialog, so it has to be set after show() and again for the next
// one; with no dialog open the call is ignored.
void oZTextPickerViewController::setDelegate(
    const std::shared_ptr<oZTextPickerViewControllerDelegate>& delegate) {
  if (const auto dialog = current()) dialog->delegate_ = delegate;
}

void oZTextPickerViewController::hide() {
  // Emptying the slot first means that a listener calling current() sees no dialog and a nested
  // hide() returns at once. The local pointer keeps the controller alive until its view is
  // removed.
  const auto dialog = std::exchange(instance(), nullptr);
  if (!dialog) return;
  if (const auto listener = dialog->delegate()) listener->textPickerClosed();
  dialog->textView_->resignFirstResponder();
  dialog->view()->removeFromSuperview();
}

// Numbers 1 to 4 pass through and anything else becomes 0, so -1 and 7 both give index 0.
// indexToAlignment applies the same rule the other way.
int64_t oZTextPickerViewController::alignmentToIndex(int64_t alignment) {
  return alignment >= 1 && alignment <= 4 ? alignment : 0;
}

int64_t oZTextPickerViewController::indexToAlignment(int64_t index) {
  return index >= 1 && index <= 4 ? index : 0;
}

// ---- Building ----

std::shared_ptr<ui::Button> oZTextPickerViewController::makeTab(
    const std::string& title, const std::string& icon, void (oZTextPickerViewController::*action)()) {
  auto button = ui::View::make<ui::Button>(ui::ButtonType::Custom, Rect{0, 0, kTabWidth, kTabBarHeight});
  // An empty icon name asks for a text button and is not logged; a named icon that cannot be
  // loaded is, and the title stands in for it.
  const auto image = icon.empty() ? std::nullopt : oZUtility::imageNamed(icon);
  if (image) {
    button->setImageForState(image, ui::ControlStateNormal);
    button->setAccessibilityLabel(title);
  } else {
    if (!icon.empty()) plat::logError("The text entry dialog misses its \"{}\" image", icon);
    button->setTitleForState(title, ui::ControlStateNormal);
  }
  button->setImagesAreTemplates(true);
  // The controller owns the button, so a strong pointer in the button's handler would form a cycle
  // and neither would be freed.
  const std::weak_ptr<oZTextPickerViewController> weakSelf =
      std::static_pointer_cast<oZTextPickerViewController>(shared_from_this());
  button->addTargetActionForControlEvents(
      this,
      [weakSelf, action](ui::Control&) {
        // The locked pointer also keeps the controller alive through an action that ends in
        // hide(), which gives up the slot's reference.
        if (const auto self = weakSelf.lock()) ((*self).*action)();
      },
      ui::ControlEventTouchUpInside);
  return button;
}

void oZTextPickerViewController::loadView() {
  const auto top = oZUtility::topMostController();
  const Rect bounds = top ? top->view()->bounds() : Rect{0, 0, 375, 667};
  const double width = bounds.size.width;
  auto root = ui::View::make<ui::View>(bounds);
  root->setAutoresizingMask(kFollowSize);
  textView_ =
      ui::View::make<ui::TextView>(Rect{kTextViewInset, 0, width - 2 * kTextViewInset, kTextViewHeight});
  topPanelView_ = ui::View::make<ui::View>(Rect{0, bounds.size.height - kTabBarHeight, width, kTabBarHeight});
  // Has no height until keyboardDidShow knows how much room the keyboard takes.
  basePanelView_ = ui::View::make<ui::View>(Rect{0, bounds.size.height, width, 0});
  alignmentPlaceholder_ = ui::View::make<ui::View>(
      Rect{0, bounds.size.height - kTabBarHeight - kAlignmentBarHeight, width, kAlignmentBarHeight});
  keyboardButton_ = makeTab(L("Keyboard"), "textToolKeyboard", &oZTextPickerViewController::keyboard);
  fontButton_ = makeTab(L("Font"), "textToolFontIcon", &oZTextPickerViewController::font);
  colorButton_ = makeTab(L("Color"), "textToolColorIcon", &oZTextPickerViewController::color);
  acceptButton_ = makeTab(L("Done"), "", &oZTextPickerViewController::accept);
  const std::array tabs{keyboardButton_, fontButton_, colorButton_};
  for (size_t k = 0; k < tabs.size(); ++k) {
    tabs[k]->setFrame({10 + kTabWidth * double(k), 0, kTabWidth, kTabBarHeight});
    topPanelView_->addSubview(tabs[k]);
  }
  acceptButton_->setFrame({width - kAcceptWidth - 10, 6, kAcceptWidth, kTabBarHeight - 12});
  acceptButton_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
  acceptButton_->setCornerRadius(4);
  topPanelView_->addSubview(acceptButton_);
  for (const auto& part : std::array<std::shared_ptr<ui::View>, 4>{textView_, topPanelView_, basePanelView_,
                                                                   alignmentPlaceholder_})
    root->addSubview(part);
  setView(root);
}

void oZTextPickerViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  const auto values = store();
  mFontName = values->textToolFont();
  mAlighnment = values->textToolTextAlignment();
  mTextColor = values->textToolColor();
  const std::string text = values->textToolText();

  const std::weak_ptr<oZTextPickerViewController> weakSelf =
      std::static_pointer_cast<oZTextPickerViewController>(shared_from_this());
  // Registered before show() gives the text the focus, so the first keyboard notification is not
  // missed. The weak pointer keeps the observers from holding the controller alive.
  auto& center = plat::NotificationCenter::defaultCenter();
  willShowObservation_ = center.addObserver(ui::kKeyboardWillShowNotification, nullptr,
                                            [weakSelf](const plat::Notification& note) {
                                              if (const auto self = weakSelf.lock())
                                                self->keyboardWillShow(note);
                                            });
  didShowObservation_ = center.addObserver(ui::kKeyboardDidShowNotification, nullptr,
                                           [weakSelf](const plat::Notification& note) {
                                             if (const auto self = weakSelf.lock())
                                               self->keyboardDidShow(note);
                                           });
  mSchemeColor = oZSettings::getSettings().getSchemeColorPrimary();

  // These, the alignment control and the root start transparent; keyboardDidShow fades all five in
  // once their frames are known.
  for (const auto& part : {std::static_pointer_cast<ui::View>(textView_), topPanelView_, basePanelView_})
    part->setAlpha(0);
  textView_->setFont(plat::graphics::Font::namedOrSystem(mFontName.value_or(""), kTextSize));
  textView_->setText(text);
  textView_->setTextAlignment(oZAddTextData::alignmentForNumber(mAlighnment));
  textView_->setBackgroundColor(Color::clear());
  textView_->setTextColor(mTextColor);
  textView_->setEditable(true);
  // The sample text is selected whole, so that the first key typed replaces it.
  if (text == L("Double tap to edit")) textView_->selectAll();
  view()->setBackgroundColor(Color::clear());

  acceptButton_->setBackgroundColor(mSchemeColor);
  mSelectedSection = kKeyboardSection;

  std::vector<oZSegmentedControl::Item> alignments;
  for (const auto& [icon, title] :
       {std::pair{"textToolTextJustLeft", L("Left")}, std::pair{"textToolTextJustCentre", L("Centre")},
        std::pair{"textToolTextJustRight", L("Right")}}) {
    if (auto image = oZUtility::imageNamed(icon)) {
      alignments.emplace_back(std::move(*image));
    } else {
      plat::logError("The text entry dialog misses its \"{}\" image", icon);
      alignments.emplace_back(title);
    }
  }
  alignmentSegment_ =
      ui::View::make<oZSegmentedControl>(std::move(alignments), alignmentPlaceholder_->frame(), false);
  alignmentSegment_->setAutoresizingMask(alignmentPlaceholder_->autoresizingMask());
  // The aliasing constructor gives a pointer to the delegate base of this object that shares the
  // controller's ownership count. A shared_ptr made from the bare pointer would start a second
  // count and delete the controller twice.
  alignmentSegment_->setDelegate(std::shared_ptr<oZSegmentedControlDelegate>(
      std::static_pointer_cast<oZTextPickerViewController>(shared_from_this()),
      static_cast<oZSegmentedControlDelegate*>(this)));
  alignmentSegment_->setSelectedSegmentIndex(uint32_t(alignmentToIndex(mAlighnment)));
  alignmentSegment_->setBackgroundColor(Color::black());
  alignmentSegment_->setAlpha(0);
  view()->insertSubviewAboveSubview(alignmentSegment_, alignmentPlaceholder_);
  alignmentPlaceholder_->removeFromSuperview();

  mBackgroundView = ui::View::make<ui::VisualEffectView>(ui::BlurEffectStyle::Dark, view()->bounds());
  mBackgroundView->setAutoresizingMask(kFollowSize);
  view()->insertSubviewAtIndex(mBackgroundView, 0);
  view()->setAlpha(0);

  const double top = KPDataUIInterface::getDataUIInterface()->topMargin() + kCornerButtonGap;
  const double width = view()->bounds().size.width;
  const auto cornerButton = [&](const char* image, double x, uint32_t resizing,
                                void (oZTextPickerViewController::*action)()) {
    auto button = makeTab("", "", action);
    button->setTitleForState(std::nullopt, ui::ControlStateNormal);
    button->setFrame({x, top, kCornerButtonSide, kCornerButtonSide});
    button->setAutoresizingMask(resizing);
    if (const auto icon = oZUtility::imageNamed(image))
      button->setImageForState(*icon, ui::ControlStateNormal);
    else
      plat::logError("The text entry dialog misses its \"{}\" image", image);
    // Undoes makeTab's template setting, so these images keep their own colours instead of taking
    // the tint.
    button->setImagesAreTemplates(false);
    view()->addSubview(button);
    return button;
  };
  crossButton_ = cornerButton("cancel", kCornerButtonGap, ui::AutoresizingFlexibleRightMargin,
                              &oZTextPickerViewController::crossButtonPressed);
  checkButton_ =
      cornerButton("accept", width - kCornerButtonGap - kCornerButtonSide, ui::AutoresizingFlexibleLeftMargin,
                   &oZTextPickerViewController::checkButtonPressed);
  setColorForSelectedButton();
}

// ---- Keyboard ----

void oZTextPickerViewController::keyboardWillShow(const plat::Notification&) {
  // When the keyboard comes back while a picker is open, for instance because the text was tapped,
  // the tab has to follow. Before the first layout there is nothing to switch.
  if (mIAmVisible && mSelectedSection != kKeyboardSection) keyboard();
}

void oZTextPickerViewController::keyboardDidShow(const plat::Notification& notification) {
  // font() and color() set this; from then on the panels keep their place, even if the keyboard
  // returns with another size.
  if (mTabChanged) return;
  const auto screenFrame = keyboardFrameOf(notification);
  if (!screenFrame) return;
  const Rect keyboard = view()->convertRectFromView(*screenFrame, nullptr);
  const plat::Size dialog = view()->bounds().size;
  // A frame reaching below the dialog counts as an external keyboard, and a fixed height is used
  // for the area instead. In a dialog 667 high, a frame at 600 with height 260 ends at 860 and
  // counts; one at 407 ends at 667 and does not.
  hasExternalKeyboard_ = keyboard.origin.y + keyboard.size.height > dialog.height;
  const plat::Size area =
      hasExternalKeyboard_ ? plat::Size{dialog.width, kExternalKeyboardArea} : keyboard.size;

  Rect text = textView_->frame();
  text.origin = {(dialog.width - text.size.width) / 2,
                 double(KPDataUIInterface::getDataUIInterface()->topBarHeight())};
  textView_->setFrame(text);
  // The parts stack upwards from here: with an area 260 high in a dialog 667 high, the base panel
  // starts at 407, the tab bar sits on it and the alignment bar on that.
  const double areaTop = dialog.height - area.height;
  topPanelView_->setFrame({0, areaTop - kTabBarHeight, dialog.width, kTabBarHeight});
  alignmentSegment_->setFrame(
      {0, areaTop - kTabBarHeight - kAlignmentBarHeight, dialog.width, kAlignmentBarHeight});
  basePanelView_->setBackgroundColor(Color{0.2, 0.2, 0.2, 1});
  basePanelView_->setFrame({0, areaTop, area.width, area.height});
  // Later notifications, such as one for a changed keyboard height, move the panels without fading
  // them in again.
  if (mIAmVisible) return;
  mIAmVisible = true;
  const auto root = view();
  const std::array<std::shared_ptr<ui::View>, 5> parts{textView_, topPanelView_, basePanelView_,
                                                       alignmentSegment_, root};
  ui::ViewAnimator::animateWithDuration(kFade, [parts] {
    for (const auto& part : parts) part->setAlpha(1);
  });
}

// ---- Tabs ----

void oZTextPickerViewController::keyboard() {
  // Only the picker views leave the panel; the controllers are kept and shown again by font() and
  // color().
  if (mFontPicker) mFontPicker->view()->removeFromSuperview();
  if (mColorPicker) mColorPicker->view()->removeFromSuperview();
  textView_->becomeFirstResponder();
  mSelectedSection = kKeyboardSection;
  setColorForSelectedButton();
}

void oZTextPickerViewController::showInBasePanel(const std::shared_ptr<ui::View>& content) {
  content->setFrame(basePanelView_->bounds());
  basePanelView_->addSubview(content);
}

void oZTextPickerViewController::font() {
  mTabChanged = true;
  if (mColorPicker) mColorPicker->view()->removeFromSuperview();
  // Giving up the focus lowers the keyboard and uncovers the base panel, which has the same area.
  textView_->resignFirstResponder();
  // Made on the first visit with the font chosen so far; selectFont() keeps it current from then
  // on.
  if (!mFontPicker) {
    mFontPicker = ui::ViewController::make<oZFontPickerViewController>();
    mFontPicker->setCurrentFont(mFontName);
    mFontPicker->setSimplistic(true);
    mFontPicker->setDelegate(std::shared_ptr<oZFontPickerDelegate>(
        std::static_pointer_cast<oZTextPickerViewController>(shared_from_this()),
        static_cast<oZFontPickerDelegate*>(this)));
    mFontPicker->view()->setAutoresizingMask(kFollowSize);
    mFontPicker->view()->setCornerRadius(0);
  }
  showInBasePanel(mFontPicker->view());
  mSelectedSection = kFontSection;
  setColorForSelectedButton();
}

void oZTextPickerViewController::color() {
  mTabChanged = true;
  if (mFontPicker) mFontPicker->view()->removeFromSuperview();
  textView_->resignFirstResponder();
  if (!mColorPicker) {
    mColorPicker = ui::ViewController::make<oZPaletteColorViewController>();
    mColorPicker->setDelegate(std::shared_ptr<oZColorPickerInternalDelegate>(
        std::static_pointer_cast<oZTextPickerViewController>(shared_from_this()),
        static_cast<oZColorPickerInternalDelegate*>(this)));
  }
  showInBasePanel(mColorPicker->view());
  mSelectedSection = kColorSection;
  setColorForSelectedButton();
}

void oZTextPickerViewController::setColorForSelectedButton() {
  // The section number indexes this array, so its order has to match the section constants.
  const std::array tabs{keyboardButton_, fontButton_, colorButton_};
  for (const auto& button : {keyboardButton_, fontButton_, colorButton_, acceptButton_}) {
    button->setTintColor(Color::white());
    button->setTitleColorForState(Color::white(), ui::ControlStateNormal);
  }
  if (mSelectedSection < 0 || size_t(mSelectedSection) >= tabs.size()) return;
  const auto& chosen = tabs[size_t(mSelectedSection)];
  chosen->setTintColor(mSchemeColor);
  chosen->setTitleColorForState(mSchemeColor, ui::ControlStateNormal);
}

// ---- Choices ----

void oZTextPickerViewController::selectFont(const std::optional<std::string>& fontName) {
  if (mFontPicker) mFontPicker->setCurrentFont(fontName);
  mFontName = fontName;
}

void oZTextPickerViewController::fontPickedFontName(oZFontPickerViewController&,
                                                    const std::string& fontName) {
  mFontName = fontName;
  textView_->setFont(plat::graphics::Font::namedOrSystem(fontName, kTextSize));
}

void oZTextPickerViewController::colorChanged(const oZRGBAColor& color) {
  // Maps 0 to 255 onto 0 to 1, so 51 becomes 0.2, and the text is made fully opaque.
  mTextColor = Color{color.color[0] / 255.0, color.color[1] / 255.0, color.color[2] / 255.0, 1};
  textView_->setTextColor(mTextColor);
}

void oZTextPickerViewController::segmentControlSegmentSelected(oZSegmentedControl&, int index) {
  mAlighnment = indexToAlignment(index);
  textView_->setTextAlignment(oZAddTextData::alignmentForNumber(mAlighnment));
}

// Closes without touching the store, so the choices are dropped with the dialog; the delegate
// hears textPickerClosed but not textPickerTextModified.
void oZTextPickerViewController::crossButtonPressed() {
  hide();
}

void oZTextPickerViewController::accept() {
  const auto values = store();
  bool changed = false;
  const std::string text = textView_->text();
  // A blank text keeps the stored one, while the other choices are still saved and the dialog
  // still closes.
  if (hasCharactersBesideSpaces(text) && text != values->textToolText()) {
    values->setTextToolText(text);
    changed = true;
  }
  if (mFontName && *mFontName != values->textToolFont()) {
    values->setTextToolFont(*mFontName);
    // Cleared only together with a new font name; an unchanged font leaves the flag as it was.
    values->setTextToolUsingCustomFont(false);
    changed = true;
  }
  if (mAlighnment != values->textToolTextAlignment()) {
    values->setTextToolTextAlignment(mAlighnment);
    changed = true;
  }
  if (mTextColor != values->textToolColor()) {
    values->setTextToolColor(mTextColor);
    changed = true;
  }
  // One call covers all changes and comes before the textPickerClosed that hide() sends; without
  // changes the delegate gets the latter alone.
  if (changed)
    if (const auto listener = delegate()) listener->textPickerTextModified();
  hide();
}
