/*
 * Fills its bounds with one session grid and hands it a fresh list before a batch deletion or a
 * reset. Handing over a list redraws nothing by itself, so deleteSelected and resetAll refresh
 * first and then tell the collection view what to update. The store is held by reference and has
 * to outlive this view.
 */
#include "document/KPSessionBrowserView.h"

#include "document/KPSession.h"
#include "document/KPSessionGridView.h"

KPSessionBrowserView::KPSessionBrowserView(plat::Rect frame, KPSession& store)
    : View(frame), mSessions(store) {
  setBackgroundColor(plat::graphics::Color::black());
  setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
  mSessionGridView = View::make<KPSessionGridView>(bounds(), store, KPSessionGridView::shownSessions(store));
  mSessionGridView->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                        plat::ui::AutoresizingFlexibleHeight);
  mSessionGridView->setAlpha(1);
  addSubview(mSessionGridView);
}

void KPSessionBrowserView::setDelegate(const std::shared_ptr<KPSessionBrowserViewDelegate>& delegate) {
  mSessionGridView->setDelegate(delegate);
}

void KPSessionBrowserView::enterEditMode(bool on) {
  mSessionGridView->setSelectionMode(on);
}

void KPSessionBrowserView::showWobbleAnimation(bool on) {
  mSessionGridView->showWobbleAnimation(on);
}

std::vector<std::string> KPSessionBrowserView::selectedSessions() const {
  return mSessionGridView->selectedSessions();
}

void KPSessionBrowserView::refreshList() {
  mSessions.refreshSessionsOrder();
  mSessionGridView->setSessions(KPSessionGridView::shownSessions(mSessions));
}

// The selected sessions must already be gone from the store: the batch removes their items, and
// the refreshed list has to be shorter by just as many.
void KPSessionBrowserView::deleteSelected() {
  refreshList();
  mSessionGridView->deleteSelected();
}

void KPSessionBrowserView::resetAll() {
  refreshList();
  mSessionGridView->setSelectionMode(false);
  mSessionGridView->reloadData();
}
