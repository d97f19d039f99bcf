/*
 * Gives cell lists their scroll view, a clamped loop over a window of items and a flag per item
 * for what has been built. The flags and the loop don't know of each other: the caller's `create`
 * has to check and set the flags itself.
 */
#include "uikit/oZListScaffold.h"

#include <algorithm>

#include "platform/ui/View.h"
#include "uikit/oZScrollView.h"

std::shared_ptr<oZScrollView> oZListScaffold::makeScrollView(const plat::Rect& bounds, plat::Size contentSize,
                                                             uint32_t autoresizing, plat::Point offset) {
  auto scroll = plat::ui::View::make<oZScrollView>(bounds);
  scroll->setContentSize(contentSize);
  scroll->setShowsHorizontalScrollIndicator(true);
  scroll->setShowsVerticalScrollIndicator(false);
  scroll->setPagingEnabled(false);
  // Equal minimum and maximum pin the zoom at 1.
  scroll->setMinimumZoomScale(1);
  scroll->setMaximumZoomScale(1);
  scroll->setZoomScale(1);
  scroll->setScrollEnabled(true);
  scroll->setPassOnTouchEvents(true);
  scroll->setPassOnToSuperview(true);
  scroll->setUserInteractionEnabled(true);
  scroll->setBackgroundColor(plat::graphics::Color::clear());
  scroll->setAutoresizingMask(autoresizing);
  scroll->setContentOffset(offset);
  return scroll;
}

void oZListScaffold::buildRange(long first, long last, long count, const std::function<void(int)>& create) {
  // Both ends are clamped, so a window may overhang the list: first -2, last 5 and count 4 build
  // items 0 to 3. A count of 0 makes the upper end -1 and builds nothing.
  for (long i = std::max(first, 0L); i <= std::min(count - 1, last); ++i) create(int(i));
}

void oZListScaffold::reset(int count) {
  isCreated_.assign(size_t(std::max(count, 0)), 0);
}

bool oZListScaffold::isCreated(int index) const {
  return index >= 0 && size_t(index) < isCreated_.size() && isCreated_[size_t(index)] > 0;
}

void oZListScaffold::markCreated(int index) {
  if (index < 0) return;
  // Items skipped by the growth start clear, so marking 5 in an empty list leaves 0 to 4 not
  // created.
  if (isCreated_.size() < size_t(index) + 1) isCreated_.resize(size_t(index) + 1, 0);
  isCreated_[size_t(index)] = 1;
}

// Clears the flag only; taking the cell's view away is up to the caller.
void oZListScaffold::destroy(int index) {
  if (index >= 0 && size_t(index) < isCreated_.size()) isCreated_[size_t(index)] = 0;
}
