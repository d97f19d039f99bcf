// The custom output size of the Colors source: entering and leaving it,
// keys typed into the hidden fields, and the ratio shown on the swatch.

#include <fmt/format.h>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/oZCommon.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "io/picker/KPPatternBrowser.h"
#include "io/picker/KPPatternCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewAnimator.h"

using plat::Size;
using plat::graphics::Color;
using plat::ui::IndexPath;
using plat::ui::View;
using plat::ui::ViewAnimator;

namespace {

// The leading digits of a field; 0 for empty text or text that is no number.
int64_t integerValue(const std::string& text) {
  // Parsing stops at the first character that is not a digit, so "12ab" gives 12. A leading minus
  // is accepted, and a number too large for int64_t gives 0; typedValue() raises anything below 1
  // to 1.
  int64_t value = 0;
  const auto* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc() ? value : 0;
}

}  // namespace

// Finds a small whole-number ratio within 1% of x by growing a continued fraction of the
// fractional part. For 1.78 it tries the denominators 1, 4, 5 and 9, stops at 7/9, and returns 9 *
// 1 + 7 = 16 over 9.
KPAspectInfo KPPatternBrowser::convertDecimalToFraction(float x) {
  const double sign = x > 0 ? 1 : -1;
  const float a = std::fabs(x);
  const float whole = std::floor(a);
  const float f = a - whole;
  const float t = a * 0.01F;
  // Must come before the tolerance tests: with a zero tolerance neither would catch 0, and the
  // loop would divide by zero.
  if (a == 0) return KPAspectInfo(0, 1);
  // Close enough to a whole number. This also keeps a fraction of exactly 0 away from the
  // reciprocal in the loop.
  if (f < t) return KPAspectInfo(sign * whole, 1);
  // Just under the next whole number: 3.99 has a tolerance of about 0.04 and becomes 4 : 1.
  if (1 - static_cast<double>(t) < f) return KPAspectInfo(sign * (whole + 1), 1);
  double z = f;
  double previous = 0;
  double d = 1;
  double denominator = 1;
  double m = 0;
  for (;;) {
    z = 1 / (z - std::trunc(z));
    denominator = d * std::trunc(z) + previous;
    m = std::round(static_cast<float>(f * denominator));
    // The second test ends the loop when the expansion is exact, since the next reciprocal would
    // divide by zero.
    if (std::fabs(f - m / denominator) <= t || z == std::trunc(z)) break;
    previous = d;
    d = denominator;
  }
  return KPAspectInfo(sign * (denominator * whole + m), denominator);
}

void KPPatternBrowser::showCustomSizePicker() {
  // Must run first: through startCustomSize() it creates the background view that the next line
  // uses.
  editWidth();
  mBackgroundView->setAlpha(0);
  changeAspectLockButtonImage();
  ViewAnimator::animateWithDuration(kCustomSizeFade, [&] {
    buttonContainerView_->setAlpha(1);
    mBackgroundView->setAlpha(1);
  });
}

void KPPatternBrowser::startCustomSize() {
  // The background view doubles as the "already open" flag, so moving between width and height
  // keeps the size typed so far.
  if (mBackgroundView) return;
  useCustomSize_ = true;
  mBackgroundView = View::make<View>(view()->bounds());
  mBackgroundView->setBackgroundColor(Color::black(0.4));
  mBackgroundView->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                       plat::ui::AutoresizingFlexibleHeight);
  // The browser owns the recognizer, so capturing a shared pointer in its handler would keep the
  // browser alive in a cycle.
  std::weak_ptr<KPPatternBrowser> weak = std::static_pointer_cast<KPPatternBrowser>(shared_from_this());
  mTapGestureRecognizer = plat::ui::GestureRecognizer::make<plat::ui::TapGestureRecognizer>();
  mTapGestureRecognizer->addTarget([weak](plat::ui::GestureRecognizer&) {
    if (auto browser = weak.lock()) browser->tap();
  });
  mBackgroundView->addGestureRecognizer(mTapGestureRecognizer);
  // Placed below the size buttons so that they stay above the dimming and still receive touches.
  view()->insertSubviewBelowSubview(mBackgroundView, buttonContainerView_);
  mEditedSize = getDimensionsFromAspect();
  setSizeButtonTitles();
}

void KPPatternBrowser::setSizeButtonTitles() {
  ViewAnimator::performWithoutAnimation([&] {
    // The cast drops the fraction for display only: 1066.67 shows as 1066 while mEditedSize keeps
    // the full value.
    widthButton_->setTitleForState(fmt::format("{}", static_cast<int64_t>(mEditedSize.width)),
                                   plat::ui::ControlStateNormal);
    heightButton_->setTitleForState(fmt::format("{}", static_cast<int64_t>(mEditedSize.height)),
                                    plat::ui::ControlStateNormal);
  });
}

void KPPatternBrowser::editWidth() {
  startCustomSize();
  const bool pixelFormat = mRatios.at(static_cast<size_t>(mCurrentAspectIndex)).isPixelFormat();
  // A pixel-format entry does not take typed sizes, so its fields are disabled and no keyboard is
  // raised.
  textFieldWidth_->setUserInteractionEnabled(!pixelFormat);
  textFieldHeight_->setUserInteractionEnabled(!pixelFormat);
  if (!pixelFormat) textFieldWidth_->becomeFirstResponder();
  widthButton_->setBackgroundColor(oZSettings::getSettings().getSchemeColorPrimary());
  heightButton_->setBackgroundColor(sizeButtonDefaultColor_);
  // Both fields start empty so the next key begins a new number; the current size is read from the
  // button titles.
  textFieldWidth_->setText("");
  textFieldHeight_->setText("");
}

void KPPatternBrowser::editHeight() {
  startCustomSize();
  textFieldHeight_->becomeFirstResponder();
  heightButton_->setBackgroundColor(oZSettings::getSettings().getSchemeColorPrimary());
  widthButton_->setBackgroundColor(sizeButtonDefaultColor_);
  textFieldWidth_->setText("");
  textFieldHeight_->setText("");
}

void KPPatternBrowser::aspectLockUnlock() {
  // Leaves before the toggle, so for a pixel-format entry the lock neither changes nor gets saved.
  if (mRatios.at(static_cast<size_t>(mCurrentAspectIndex)).isPixelFormat()) return;
  aspectLocked_ = !aspectLocked_;
  changeAspectLockButtonImage();
  serialize();
}

void KPPatternBrowser::changeAspectLockButtonImage() {
  aspectLockButton_->setImageForState(oZUtility::imageNamed(aspectLocked_ ? "link" : "unlink"),
                                      plat::ui::ControlStateNormal);
}

void KPPatternBrowser::tap() {
  if (!view()->window()) return;
  buttonContainerView_->setAlpha(0);
  leaveCustomSize();
  restoreCurrentSwatch();
  hideKeyboard();
}

// Can be called when custom size is not open, as the background view is checked first. The lock
// and the edited size are left as they are.
void KPPatternBrowser::leaveCustomSize() {
  useCustomSize_ = false;
  buttonContainerView_->setAlpha(0);
  if (mBackgroundView) {
    mBackgroundView->removeGestureRecognizer(mTapGestureRecognizer);
    mBackgroundView->removeFromSuperview();
  }
  mTapGestureRecognizer.reset();
  // Clearing this pointer is what lets startCustomSize() run again; otherwise it would return
  // early.
  mBackgroundView.reset();
  textFieldWidth_->resignFirstResponder();
  textFieldHeight_->resignFirstResponder();
}

void KPPatternBrowser::restoreCurrentSwatch() {
  const IndexPath path = IndexPath::forItemInSection(mCurrentAspectIndex, 0);
  if (somethingSelected_) {
    ViewAnimator::performWithoutAnimation([&] {
      previewCollectionView_->selectItemAtIndexPathAnimatedScrollPosition(path, false,
                                                                          plat::ui::ScrollPositionNone);
    });
  }
  // Typing replaced the swatch's ratio, so the preset's own is put back. The cast gives null when
  // there is no cell for the item, and the update is then skipped.
  if (auto swatch =
          std::dynamic_pointer_cast<KPPatternCell>(previewCollectionView_->cellForItemAtIndexPath(path)))
    swatch->setAspectInfo(mRatios.at(static_cast<size_t>(mCurrentAspectIndex)));
}

void KPPatternBrowser::hideKeyboard() {
  textFieldWidth_->resignFirstResponder();
  textFieldHeight_->resignFirstResponder();
  widthButton_->setBackgroundColor(sizeButtonDefaultColor_);
  heightButton_->setBackgroundColor(sizeButtonDefaultColor_);
}

int KPPatternBrowser::typedValue(plat::ui::TextField& field) {
  const int m = oZCommon::getMaxSupportedGPUDim();
  int64_t v = std::max<int64_t>(1, integerValue(field.text()));
  // Past the limit with the sides unlocked, entry restarts from the last digit: with a limit of
  // 4096, 40967 becomes 7 and both fields are emptied. When locked, the value passes through and
  // correctAndUpdateNewSize() scales both sides down.
  if (v > m && !aspectLocked_) {
    textFieldWidth_->setText("");
    textFieldHeight_->setText("");
    v %= 10;
    if (v <= 1) v = 1;
  }
  return static_cast<int>(std::min<int64_t>(v, INT32_MAX));
}

void KPPatternBrowser::widthDidChange() {
  // The order matters: the size is computed, then brought within limits, and only then saved and
  // shown on the swatch.
  computeHeightAndWidthForNewWidth(typedValue(*textFieldWidth_));
  correctAndUpdateNewSize();
  serialize();
  showRatioOnCurrentSwatch();
}

void KPPatternBrowser::heightDidChange() {
  computeHeightAndWidthForNewHeight(typedValue(*textFieldHeight_));
  correctAndUpdateNewSize();
  serialize();
  showRatioOnCurrentSwatch();
}

void KPPatternBrowser::computeHeightAndWidthForNewWidth(int width) {
  // Read before the width is overwritten, so the locked ratio comes from the old size: 800 x 600
  // with a new width of 400 gives 600 * 400 / 800 = 300.
  const Size before = getDimensions();
  mEditedSize.width = width;
  if (aspectLocked_) mEditedSize.height = before.height * width / before.width;
}

void KPPatternBrowser::computeHeightAndWidthForNewHeight(int height) {
  const Size before = getDimensions();
  mEditedSize.height = height;
  if (aspectLocked_) mEditedSize.width = before.width * height / before.height;
}

void KPPatternBrowser::correctAndUpdateNewSize() {
  const double m = oZCommon::getMaxSupportedGPUDim();
  double w = mEditedSize.width;
  double h = mEditedSize.height;
  // Taken before any clamping so the other side can be rebuilt from it, even when unlocked. With a
  // limit of 4096, 8000 x 6000 becomes 4096 x 3072.
  const double r = w / h;
  if (w > m || h > m) {
    if (w > h) {
      w = m;
      h = m / r;
    } else {
      h = m;
      w = r * m;
    }
  }
  // Raises the shorter side to 1 and derives the longer from the ratio: 1 x 0.5 becomes 2 x 1.
  if (w < 1 || h < 1) {
    if (w > h) {
      w = r;
      h = 1;
    } else {
      w = 1;
      h = 1 / r;
    }
  }
  // Exact comparison works because a clamped side is assigned m itself. Emptying the field makes
  // the next key start a new number instead of extending one already at the limit.
  if (w == m) {
    textFieldWidth_->setText("");
    if (aspectLocked_) textFieldHeight_->setText("");
  }
  if (h == m) {
    textFieldHeight_->setText("");
    if (aspectLocked_) textFieldWidth_->setText("");
  }
  mEditedSize = {w, h};
  setSizeButtonTitles();
}

void KPPatternBrowser::showRatioOnCurrentSwatch() {
  const auto cell =
      previewCollectionView_->cellForItemAtIndexPath(IndexPath::forItemInSection(mCurrentAspectIndex, 0));
  // Shows a simplified ratio, not the exact size: 1920 x 1080 appears as 16 : 9.
  if (auto swatch = std::dynamic_pointer_cast<KPPatternCell>(cell))
    swatch->setAspectInfo(
        convertDecimalToFraction(static_cast<float>(mEditedSize.width / mEditedSize.height)));
}
