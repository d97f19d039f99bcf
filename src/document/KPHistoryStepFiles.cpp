/*
 * Saves the history file and the two stack files as one step, using pending copies and renames.
 * Whether a pending history file exists decides recovery: while it is there the step is not
 * committed, and once it has been renamed any pending stack files belong to a committed step.
 * commit and finishInterrupted share the same helpers, so both follow this rule.
 */
#include "document/KPHistoryStepFiles.h"

#include <system_error>

#include "core/oZCommon.h"
#include "document/KPActionHistory.h"
#include "document/KPLayerStack.h"
#include "platform/foundation/Log.h"

namespace fs = std::filesystem;

namespace {

struct StepFiles {
  fs::path history;
  fs::path stack;
  fs::path info;

  explicit StepFiles(const fs::path& folder)
      : history(folder / KPActionHistory::kFileName),
        stack(folder / KPLayerStack::kStackFileName),
        info(folder / KPLayerStack::kStackInfoFileName) {}
};

// Works on a copy because concat changes its path: "layerStack" gives "layerStack.pending".
fs::path pending(const fs::path& file) {
  return fs::path(file).concat(KPHistoryStepFiles::kPendingSuffix);
}

bool isPresent(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

void removePending(const StepFiles& files) {
  std::error_code error;
  for (const fs::path* file : {&files.history, &files.stack, &files.info}) fs::remove(pending(*file), error);
}

// A pending file that is present takes the place of its file.
bool putInPlace(const fs::path& file) {
  // Nothing pending counts as success, so finishing also works when only one of the two stack
  // files was still waiting.
  if (!isPresent(pending(file))) return true;
  std::error_code error;
  fs::rename(pending(file), file, error);
  if (error) plat::logError("Could not put {} in place: {}", file.string(), error.message());
  return !error;
}

// The stack's files after the committed history file.
bool putStackInPlace(const StepFiles& files) {
  // Both renames are tried before the results are combined, so a failure of the first does not
  // hold back the second.
  const bool stack = putInPlace(files.stack);
  const bool info = putInPlace(files.info);
  return stack && info;
}

}  // namespace

bool KPHistoryStepFiles::commit(const KPLayerStack& stack, const HistoryWriter& writeHistory) {
  const StepFiles files(
      oZCommon::getLibraryPathForFileForSession(KPActionHistory::kFileName, true).parent_path());
  // Clears leftovers of an earlier attempt so they cannot mix with this step.
  removePending(files);
  // The history must be written first: a stop while the stack is being written then leaves a
  // pending history file, which marks the step as uncommitted.
  if (!writeHistory(pending(files.history)) ||
      !stack.writeStackFiles(pending(files.stack), pending(files.info))) {
    plat::logError("The history step was not saved; the session files stay as they were");
    removePending(files);
    return false;
  }
  if (!putInPlace(files.history)) {
    removePending(files);
    return false;
  }
  // Committed: the next opening finishes what a failure here leaves.
  return putStackInPlace(files);
}

void KPHistoryStepFiles::finishInterrupted(const fs::path& sessionFolder) {
  const StepFiles files(sessionFolder);
  if (isPresent(pending(files.history))) {
    plat::logWarning("A history step in {} was cut short before it was saved; it is dropped",
                     sessionFolder.string());
    removePending(files);
    return;
  }
  if (!isPresent(pending(files.stack)) && !isPresent(pending(files.info))) return;
  plat::logWarning("A history step in {} was cut short after it was saved; it is completed",
                   sessionFolder.string());
  putStackInPlace(files);
}
