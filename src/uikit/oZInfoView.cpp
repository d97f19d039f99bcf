/*
 * Shows one shared toast over the editor. A message from any thread is queued on the main run
 * loop, where the toast is made on first use and kept in a process-wide slot. Each showing
 * flattens the text to one line, sizes the box to fit it, puts the box in front of its host's
 * other subviews and starts a fade. The same view is used again for each message, so a showing
 * must first undo what the last one left: its running fade, its frame and its zero alpha.
 */
#include "uikit/oZInfoView.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProcessCache.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"

using plat::graphics::Color;

namespace {

// Returns a reference, so showMessageInternal fills the slot by assigning through it and
// sharedToast reads the same pointer.
std::shared_ptr<oZInfoView>& toastSlot() {
  static plat::ProcessCache<std::shared_ptr<oZInfoView>> toast;
  return *toast;
}

plat::graphics::Font toastFont() {
  return plat::graphics::Font::namedOrSystem("Courier-Bold", oZInfoView::kFontSize);
}

// The toast shows one line: every line break becomes a space.
std::string oneLine(std::string text) {
  // Pairs go first: "a\r\nb" becomes "a b", while replacing the two characters singly would leave
  // two spaces.
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
    text.replace(at, 2, " ");
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

bool isPortrait(int64_t orientation) {
  return orientation == 1 || orientation == 2;
}

}  // namespace

void oZInfoView::showMessageInternal(const std::string& message) {
  auto& toast = toastSlot();
  if (!toast) {
    toast = plat::ui::View::make<oZInfoView>();
    toast->setAutoresizingMask(plat::ui::AutoresizingFlexibleLeftMargin |
                               plat::ui::AutoresizingFlexibleRightMargin |
                               plat::ui::AutoresizingFlexibleBottomMargin);
  }
  // Looked up for each message, since the overlay may be another view by now; without one the
  // message is logged and dropped.
  const auto host = oZAppData::getAppData()->rotatedAppView();
  if (!host) {
    plat::logError("Toast \"{}\": the editor state has no overlay view to show it in", message);
    return;
  }
  toast->showInViewTextAutoHide(host, message, true);
}

void oZInfoView::showMessage(const std::string& message) {
  // The message is captured by value because the caller's string may be gone when the run loop
  // gets to it.
  plat::RunLoop::main().perform([message] { showMessageInternal(message); });
}

std::shared_ptr<oZInfoView> oZInfoView::sharedToast() {
  return toastSlot();
}

oZInfoView::oZInfoView(plat::Rect frame) : View(frame) {}

plat::Rect oZInfoView::frameInHost(const plat::ui::View& host, const std::string& text) const {
  const plat::Rect bounds = host.bounds();
  plat::graphics::TextAttributes attributes;
  attributes.font = toastFont();
  const double measured =
      plat::graphics::TextLayout::measure(plat::graphics::AttributedString(text, attributes)).width;
  // The 30 is side padding, and the box stays at least 2 points off each side of the host. The
  // width is then rounded down to an even number so that centring in an even host gives a whole x:
  // text of 101.3 in a host 320 wide gives 131, then 130, and x = 95.
  const double wanted = std::floor(measured + 30);
  const double whole = std::floor(std::min(bounds.width() - 4, wanted));
  const double width = 2 * std::floor(whole / 2);
  const double top = isPortrait(oZAppData::getAppData()->currentOrientation())
                         ? KPDataUIInterface::getDataUIInterface()->topBarHeight() + 10
                         : 10;
  return {(bounds.width() - width) / 2, top, width, kHeight};
}

void oZInfoView::showInViewTextAutoHide(const std::shared_ptr<plat::ui::View>& host, const std::string& text,
                                        bool autoHide) {
  const std::string line = oneLine(text);
  const plat::Rect frame = frameInHost(*host, line);
  // Stops a fade still running from the last message before the frame and alpha are set again.
  plat::ui::ViewAnimator::removeAllAnimations(*this);
  setFrame(frame);
  if (!label_) {
    setBackgroundColor(Color::clear());
    label_ = plat::ui::View::make<plat::ui::Label>(bounds());
    label_->setTextAlignment(plat::graphics::TextAlignment::Center);
    label_->setBackgroundColor(Color::clear());
    label_->setTextColor(Color::white());
    label_->setAdjustsFontSizeToFitWidth(true);
    label_->setFont(toastFont());
    addSubview(label_);
  } else {
    label_->setFrame(bounds());
  }
  // The overlay may have been made anew since the last message.
  if (superview() != host) {
    host->addSubview(shared_from_this());
  } else {
    host->bringSubviewToFront(shared_from_this());
  }
  // The host is raised among its own siblings too; otherwise a view lying over the host would hide
  // the toast.
  if (const auto overlayHost = host->superview()) overlayHost->bringSubviewToFront(host);
  label_->setText(line);

  setBackgroundColor(Color{0, 0, 0, 0.6});
  setBorderColor(Color{1, 1, 1, 0.3});
  setBorderWidth(1);
  setCornerRadius(5);
  setAlpha(1);
  // Without auto-hide the toast stays at full alpha until a later call fades it.
  if (!autoHide) return;
  plat::ui::ViewAnimator::animateWithDurationDelayOptions(kFadeDuration, {.delay = kFadeDelay},
                                                          [this] { setAlpha(0); });
}
