#pragma once

// An undo or a redo changes the layer stack ("layerStack", "stackInfo") and
// "historyFile" together, and a stop between the writes must never reopen a
// stack that disagrees with its history (a step offered for redo that the
// stack shows applied, or the other way round). The three new files are first
// written whole beside the old ones under ".pending" names, the history's
// first; renaming the history's into place commits the step, and the stack's
// follow. finishInterrupted(), called before anything reads these files,
// completes a committed step and drops one that was not committed.
//
// Main thread only, like the history.

#include <filesystem>
#include <functional>

class KPLayerStack;

class KPHistoryStepFiles {
 public:
  static constexpr const char* kPendingSuffix = ".pending";

  using HistoryWriter = std::function<bool(const std::filesystem::path&)>;

  // Writes the stack's files and, through `writeHistory`, the history file
  // into the session folder as one step. False when the step was not
  // committed: the old files are then left as they were.
  static bool commit(const KPLayerStack& stack, const HistoryWriter& writeHistory);
  // Completes or drops the step a stop interrupted in `sessionFolder`.
  static void finishInterrupted(const std::filesystem::path& sessionFolder);
};
