/*
 * Keeps the applied and undone steps in memory and on disk in agreement. Recording a step, undoing
 * and redoing move shared pointers between the undo list, the current action and the redo list,
 * then rewrite the history file. Files owned by discarded steps are deleted only after the
 * rewritten file no longer names them. A failed write while recording puts the lists back and
 * undoes the change on screen. The capture flag makes addAction ignore whatever a running undo or
 * redo tries to record.
 */
#include "document/KPActionHistory.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <utility>

#include "core/CpuImageFiles.h"
#include "core/oZCommon.h"
#include "document/KPAction.h"
#include "document/KPActionBlendInfo.h"
#include "document/KPActionContext.h"
#include "document/KPActionLayerSteps.h"
#include "document/KPActionRecord.h"
#include "document/KPHistoryStepFiles.h"
#include "document/KPIDManager.h"
#include "document/KPLayerStack.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Invariant.h"
#include "platform/foundation/Log.h"

namespace {

using ActionList = std::vector<std::shared_ptr<KPAction>>;

std::filesystem::path historyPath() {
  return oZCommon::getLibraryPathForFileForSession(KPActionHistory::kFileName, true);
}

// Reads `count` records; nothing when one of them is damaged.
std::optional<ActionList> readRecords(std::istream& in, int32_t count, int32_t version) {
  ActionList actions;
  for (int32_t index = 0; index < count; ++index) {
    auto action = KPAction::deserializeActionForVersion(in, version);
    if (!action) return std::nullopt;
    actions.push_back(std::move(action));
  }
  return actions;
}

// Null unless both the type number and the class say it is a placement step, so callers need no
// further check before reading its placements.
const KPActionBlendInfo* asPlacementStep(const std::shared_ptr<KPAction>& action) {
  if (!action || action->actionType() != KPAction::kBlendInfo) return nullptr;
  return dynamic_cast<const KPActionBlendInfo*>(action.get());
}

}  // namespace

KPActionHistory::KPActionHistory(std::weak_ptr<KPActionContext> context) : context_(std::move(context)) {}

// With A and B applied and C undone, adding D gives the undo list A, B, the current action D and
// an empty redo list; C is disposed of once the file is written.
void KPActionHistory::addAction(std::shared_ptr<KPAction> action) {
  if (disableCapture_ || !action) return;
  std::shared_ptr<KPAction> previous = currentAction_;
  if (currentAction_) undoList_.push_back(currentAction_);
  currentAction_ = std::move(action);
  // The file gives up the undone steps before their files go: a stop in
  // between must not reopen with a redo that reads deleted files, or the new
  // step's files under their names.
  ActionList undone = std::move(redoList_);
  redoList_.clear();
  // Must run after the lists have changed, because it writes them as they stand in memory.
  if (!serialize()) {
    refuseUnsavedStep(std::move(previous), std::move(undone));
    return;
  }
  // An undone step can own files with the same names as the new step's, such as the same layer and
  // edit sequence. Hiding the new ones keeps disposeList from deleting them.
  currentAction_->protect();
  disposeList(undone);
  currentAction_->unprotect();
  if (const auto context = context_.lock()) context->saveProjectSnapshotImage();
}

// Reverses addAction's moves exactly. The cause is read first, before undoing the step can write
// other files and replace the thread's last failure. The undo list is popped only if there was a
// previous action, since only then did addAction push one.
void KPActionHistory::refuseUnsavedStep(std::shared_ptr<KPAction> previous, ActionList undone) {
  const std::string reason = plat::AtomicFile::lastFailureOnThisThread();
  std::shared_ptr<KPAction> unsaved = std::exchange(currentAction_, std::move(previous));
  if (currentAction_) undoList_.pop_back();
  redoList_ = std::move(undone);
  takeBack(*unsaved, reason);
}

void KPActionHistory::takeBackUnwrittenStep(const std::shared_ptr<KPAction>& step,
                                            const std::string& reason) {
  if (!step) {
    plat::reportInvariant("KPActionHistory::takeBackUnwrittenStep", "no step to take back ({})", reason);
    return;
  }
  // The history lists need no repair here, as the step never entered them. Only the stack is
  // written again, and only if there was an editor to undo the change in.
  if (const auto context = takeBack(*step, reason)) context->layerStack().serialize();
}

// Answers null when the editor is gone; the change is then logged but not undone.
std::shared_ptr<KPActionContext> KPActionHistory::takeBack(KPAction& unsaved, const std::string& reason) {
  plat::logError("\"{}\" was not saved ({}); it is taken back", unsaved.actionName(), reason);
  const auto context = context_.lock();
  if (!context) return nullptr;
  // What a reopening would show, so that nothing on screen is lost later unseen.
  disableCapture_ = true;
  // Undoing may remove the layer that was current, so the current index is put right before the
  // view is drawn again.
  unsaved.undo(*context);
  kpsteps::keepCurrentLayerValid(context->layerStack());
  disableCapture_ = false;
  context->refreshEditorView();
  context->showSaveFailure(fmt::format("{}: {}", kUnsavedStepMessage, reason));
  return context;
}

bool KPActionHistory::undo() {
  const auto context = context_.lock();
  if (!context) {
    plat::reportInvariant("KPActionHistory::undo", "the history has no editor");
    return false;
  }
  // With A, B and C applied, two undos leave A current and the undo list empty, so a third is
  // refused. The redo list is then C, B, and redo takes B from its end first.
  if (!currentAction_ || undoList_.empty()) {
    context->showMessage("Nothing to undo");
    return false;
  }
  disableCapture_ = true;
  currentAction_->undo(*context);
  kpsteps::keepCurrentLayerValid(context->layerStack());
  context->showMessage(fmt::format("{} : {}", "Undo", currentAction_->actionName()));
  redoList_.push_back(currentAction_);
  makeTopLayerCurrentInClassic(*context);
  context->saveProjectSnapshotImage();
  currentAction_ = undoList_.back();
  undoList_.pop_back();
  disableCapture_ = false;
  // Saved only after the lists have moved, so that the file and the stack's files describe the
  // same state.
  serializeWithStack(context->layerStack());
  return true;
}

bool KPActionHistory::redo() {
  const auto context = context_.lock();
  if (!context) {
    plat::reportInvariant("KPActionHistory::redo", "the history has no editor");
    return false;
  }
  if (redoList_.empty()) {
    context->showMessage("Nothing to redo");
    return false;
  }
  disableCapture_ = true;
  // There may be no current action, in which case nothing is pushed and the redone step simply
  // becomes current.
  if (currentAction_) undoList_.push_back(currentAction_);
  currentAction_ = redoList_.back();
  currentAction_->redo(*context);
  kpsteps::keepCurrentLayerValid(context->layerStack());
  context->showMessage(fmt::format("{} : {}", "Redo", currentAction_->actionName()));
  redoList_.pop_back();
  disableCapture_ = false;
  makeTopLayerCurrentInClassic(*context);
  serializeWithStack(context->layerStack());
  context->saveProjectSnapshotImage();
  return true;
}

void KPActionHistory::makeTopLayerCurrentInClassic(KPActionContext& context) const {
  if (!context.isClassicVersion()) return;
  KPLayerStack& stack = context.layerStack();
  const int count = stack.numberOfLayers();
  // Three layers give index 2; one layer or none gives 0.
  stack.setCurrentLayerIndex(count < 2 ? 0 : count - 1);
}

// Answers only if undo would really take a step, hence the test of the undo list. It gives the old
// placement, the one undo returns to, and leaves both outputs untouched on false.
bool KPActionHistory::isUndoStepBlendInfo(oZBlendInfo& info, int32_t& layerID) const {
  const auto* step = undoList_.empty() ? nullptr : asPlacementStep(currentAction_);
  if (!step) return false;
  info = step->oldInfo();
  layerID = step->layerID();
  return true;
}

// The counterpart for redo: it looks at the end of the redo list and gives the new placement. A
// current action is not required.
bool KPActionHistory::isRedoStepBlendInfo(oZBlendInfo& info, int32_t& layerID) const {
  const auto* step = redoList_.empty() ? nullptr : asPlacementStep(redoList_.back());
  if (!step) return false;
  info = step->newInfo();
  layerID = step->layerID();
  return true;
}

void KPActionHistory::disposeList(ActionList& list) {
  for (const auto& action : list) action->dispose();
  list.clear();
}

bool KPActionHistory::disposeAll() {
  // The file gives up the steps before their files go, as in addAction: a
  // stop in between must not leave a history whose steps read deleted files.
  ActionList redone = std::exchange(redoList_, {});
  ActionList undone = std::exchange(undoList_, {});
  std::shared_ptr<KPAction> current = std::exchange(currentAction_, nullptr);
  // The members are already empty here, so this writes an empty history. The lists set aside above
  // allow a full return if the write fails.
  if (!serialize()) {
    plat::logError("The history could not be emptied; its steps and their files are kept");
    redoList_ = std::move(redone);
    undoList_ = std::move(undone);
    currentAction_ = std::move(current);
    return false;
  }
  disposeList(redone);
  disposeList(undone);
  if (current) current->dispose();
  return true;
}

bool KPActionHistory::serialize() const {
  return writeTo(historyPath());
}

// The history is written to whatever path the commit hands over, which is why writeTo takes one.
// The result speaks for the commit alone, not for the attribute files that follow it.
bool KPActionHistory::serializeWithStack(const KPLayerStack& stack) const {
  const bool committed =
      KPHistoryStepFiles::commit(stack, [this](const std::filesystem::path& path) { return writeTo(path); });
  stack.serializeLayerAttributes();
  return committed;
}

// The order must match deserialize. With A and B applied and C undone, the header is 1, 1, 1, 1,
// followed by the records of B, A and C.
bool KPActionHistory::writeTo(const std::filesystem::path& path) const {
  return core::imagefiles::writeFileAtomically(path, [this](std::ostream& out) {
    kprecord::writeInt32(out, historyVersion_);
    kprecord::writeInt32(out, currentAction_ ? 1 : 0);
    kprecord::writeInt32(out, static_cast<int32_t>(undoList_.size()));
    kprecord::writeInt32(out, static_cast<int32_t>(redoList_.size()));
    if (currentAction_) currentAction_->serializeForVersion(out, historyVersion_);
    for (const auto& action : undoList_) action->serializeForVersion(out, historyVersion_);
    for (const auto& action : redoList_) action->serializeForVersion(out, historyVersion_);
    return static_cast<bool>(out);
  });
}

bool KPActionHistory::deserialize() {
  // Both repairs come before the file is opened, since an interrupted step may still concern the
  // history file itself.
  restoreHiddenFiles();
  KPHistoryStepFiles::finishInterrupted(oZCommon::getLibraryFolder(true));
  std::ifstream in(historyPath(), std::ios::binary);
  const auto version = in ? kprecord::readInt32(in) : std::nullopt;
  if (!version) return false;
  if (*version < kMinimumSupportedVersion) {
    plat::logWarning("History file version {} is no longer read", *version);
    return false;
  }
  const auto hasCurrent = kprecord::readInt32(in);
  const auto undoCount = kprecord::readInt32(in);
  const auto redoCount = kprecord::readInt32(in);
  if (!hasCurrent || !undoCount || !redoCount) {
    plat::logWarning("History file header is cut short");
    return false;
  }
  // Everything is read into locals first, so each early return leaves the history in memory as it
  // was.
  std::shared_ptr<KPAction> current;
  if (*hasCurrent != 0 && !(current = KPAction::deserializeActionForVersion(in, *version))) {
    plat::logWarning("History file: the current action cannot be read");
    return false;
  }

  // If the second of three undo records is damaged, the first is dropped too and the redo records
  // are not tried, because their start is unknown. Only the current action remains.
  bool damaged = false;
  std::optional<ActionList> undone;
  std::optional<ActionList> redone;
  if (*undoCount > 0) {
    undone = readRecords(in, *undoCount, *version);
    damaged = !undone;
  }
  if (!damaged && *redoCount > 0) {
    redone = readRecords(in, *redoCount, *version);
    damaged = !redone;
  }
  if (damaged) plat::logWarning("History file damaged; the steps after the damage are dropped");

  const int32_t runningVersion = historyVersion_;
  historyVersion_ = *version;
  if (current) currentAction_ = std::move(current);
  if (undone) undoList_ = std::move(*undone);
  if (redone) redoList_ = std::move(*redone);
  // The higher of the file's version and the running one stays in use for later writes. A file
  // that was damaged or older is rewritten at once, so the next opening finds only the steps kept
  // here.
  if (historyVersion_ < runningVersion) historyVersion_ = runningVersion;
  if (damaged || *version < runningVersion) serialize();
  raiseLayerIDCounterAboveSteps();
  return true;
}

// Undone steps count as well, since redo could bring their layers back. Steps naming layers 3, 7
// and 5 raise the counter above 7; if no step names a layer, the counter is left alone.
void KPActionHistory::raiseLayerIDCounterAboveSteps() const {
  std::optional<int32_t> highest;
  const auto take = [&highest](const std::shared_ptr<KPAction>& action) {
    for (const int32_t layerID : action->layerIDs()) highest = std::max(highest.value_or(0), layerID);
  };
  if (currentAction_) take(currentAction_);
  for (const auto& action : undoList_) take(action);
  for (const auto& action : redoList_) take(action);
  if (highest) KPIDManager::getIDManager().raiseLayerIDCounterAbove(*highest, "the history");
}

void KPActionHistory::restoreHiddenFiles() {
  kpsteps::unhideAllFiles();
}

// The current action is listed last under the next free number: after two undo entries, 0 and 1,
// it is 2.
void KPActionHistory::printUndoList() const {
  plat::logInfo("Undo list---");
  size_t index = 0;
  for (const auto& action : undoList_) plat::logInfo("\t[{}] {}", index++, action->getDetails());
  if (currentAction_) plat::logInfo("\t[{}] {}", index, currentAction_->getDetails());
}

// The highest number is the step redo takes next.
void KPActionHistory::printRedoList() const {
  if (redoList_.empty()) return;
  plat::logInfo("Redo list---");
  size_t index = 0;
  for (const auto& action : redoList_) plat::logInfo("\t[{}] {}", index++, action->getDetails());
}
