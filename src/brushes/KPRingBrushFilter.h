#pragma once

// A brush pass whose undo steps are files in the tool undo ring (the Smudge
// and Retouch brushes) instead of recorded strokes kept in memory.
//
// What it promises: a step that cannot be written or read is reported with
// a toast and a log line, never skipped in silence.

#include <functional>
#include <memory>
#include <string>

#include "brushes/KPPaintFilter.h"

class KPUndoRedoManager;

class KPRingBrushFilter : public KPPaintFilter {
 public:
  using KPPaintFilter::KPPaintFilter;

  // The ring the steps go to; the editor's tool ring unless set.
  void setUndoRedoManager(std::shared_ptr<KPUndoRedoManager> ring) { ring_ = std::move(ring); }
  std::shared_ptr<KPUndoRedoManager> ring() const;

 protected:
  // A log line and a toast with the interface text `message`.
  static void reportStepFailure(const std::string& message);
  // A log line and the save-failure alert with the interface text `message`.
  static void reportUnsavedStep(const std::string& message);
  // Acts once on a true "undo" (or "redo") of the dictionary. With a step to
  // move, `readAhead` reads what the move needs before the ring moves; when
  // it fails, nothing moves and a toast says so; else the ring moves and
  // `apply` lays the state out. The cover comes down in every case. True
  // when the ring moved.
  bool moveRingOnRequest(const plat::Value& params, bool undo, const std::function<bool()>& readAhead,
                         const std::function<void()>& apply);
  // The ring's commits and the retouch blur change what the pass shows
  // beyond the dabs.
  bool reportsEachShownChange() const override { return false; }

 private:
  std::shared_ptr<KPUndoRedoManager> ring_;
};
