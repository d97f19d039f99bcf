/*
 * Carries out undo and redo for brushes whose steps live in a ring. A move keeps a fixed order:
 * take the request, check that a step exists, read ahead, move the ring, apply, uncover.
 */
#include "brushes/KPRingBrushFilter.h"

#include "core/oZAppData.h"
#include "document/KPUndoRedoManager.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "uikit/KPSaveFailureAlert.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZInfoView.h"

// Null when no ring was set and there is no editor state, so callers must check it.
std::shared_ptr<KPUndoRedoManager> KPRingBrushFilter::ring() const {
  if (ring_) return ring_;
  const auto appData = oZAppData::getAppData();
  return appData ? appData->featureUndoRedoManager() : nullptr;
}

void KPRingBrushFilter::reportStepFailure(const std::string& message) {
  plat::logError("Brush step: {}", message);
  oZInfoView::showMessage(L(message));
}

void KPRingBrushFilter::reportUnsavedStep(const std::string& message) {
  plat::logError("Brush step: {}", message);
  KPSaveFailureAlert::show(L(message));
}

bool KPRingBrushFilter::moveRingOnRequest(const plat::Value& params, bool undo,
                                          const std::function<bool()>& readAhead,
                                          const std::function<void()>& apply) {
  // Without a request this returns before the uncover below, so an ordinary parameter update
  // leaves the cover alone.
  if (!takeRequest(params, undo ? undoKey() : redoKey())) return false;
  const auto steps = ring();
  bool moved = false;
  if (steps && (undo ? steps->numberOfUndo() : steps->numberOfRedo()) > 0) {
    // Reading comes first because a failure here must leave the ring's position and the pixels in
    // step.
    if (readAhead()) {
      undo ? steps->undo() : steps->redo();
      apply();
      moved = true;
    } else {
      reportStepFailure(undo ? "The stroke could not be undone" : "The stroke could not be redone");
    }
  }
  oZAppCoverView::uncover();
  return moved;
}
