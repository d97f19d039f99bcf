#pragma once

// The document history of the open session: the applied actions (the undo
// list, oldest first, then the current action) and the undone ones (the redo
// list, the next to redo last). Every change rewrites "historyFile" in the
// session folder:
//
//   int32 version (1), int32 hasCurrent (0 or 1), int32 nUndo, int32 nRedo,
//   the current action's record (when hasCurrent is 1), the undo records
//   from the oldest, the redo records from the first,
//
// all integers little-endian. Undo and redo write it together with the layer
// stack's files, as one step (KPHistoryStepFiles). The list has no length limit; the first action
// of a session stays applied (undo needs an action below the current one).
//
// The file is read back after crashes. Records carry no length, so nothing
// after a damaged record can be found: a damaged current record makes the
// file unreadable (the opener then records the load marker), a damaged undo
// record drops the undo list (undoing past a gap would produce a document
// that never existed) and a damaged redo record drops the redo list. The
// layers' files are never touched by reading.
//
// Used on the main thread only; `disableCapture` keeps an action's own undo
// or redo from recording new actions while the lists are rearranged.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/oZBlendInfo.h"

class KPAction;
class KPActionContext;
class KPLayerStack;

class KPActionHistory {
 public:
  static constexpr const char* kFileName = "historyFile";
  static constexpr int32_t kHistoryVersion = 1;
  static constexpr int32_t kMinimumSupportedVersion = 1;
  static constexpr const char* kUnsavedStepMessage = "The change could not be saved";

  // Empty. The context must outlive every undo and redo; it is held weakly,
  // since the editor state that provides it owns the history.
  explicit KPActionHistory(std::weak_ptr<KPActionContext> context);

  // Records a committed change: the current action moves to the undo list,
  // the new one becomes current, the file is rewritten without the redo
  // list, then the redo list is disposed of (with the new action's files
  // hidden meanwhile) and the session preview saved. Ignored while an undo
  // or redo runs. When the file cannot be written (a full disk, a read-only
  // folder), the step is not recorded: the change is undone on screen, back
  // to what the session's files hold, and the user is told why
  // (kUnsavedStepMessage and the cause).
  void addAction(std::shared_ptr<KPAction> action);
  // For a change whose own files (pixels, mask) could not be written: it is
  // not recorded but undone on screen, back to what the session's files hold,
  // the stack is rewritten so, and the user is told why (kUnsavedStepMessage
  // and `reason`).
  void takeBackUnwrittenStep(const std::shared_ptr<KPAction>& step, const std::string& reason);
  // Whether a step was taken; "Nothing to undo" / "Nothing to redo" is shown
  // otherwise.
  bool undo();
  bool redo();

  // The placements of a pending placement step, for animating it.
  bool isUndoStepBlendInfo(oZBlendInfo& info, int32_t& layerID) const;
  bool isRedoStepBlendInfo(oZBlendInfo& info, int32_t& layerID) const;

  // Empties the history: writes the 16-byte empty file, then deletes the
  // files its actions own in the current session folder. False, and the
  // history, its file and the files kept, when the file cannot be written.
  bool disposeAll();

  // False when the file cannot be written; the history in memory stays valid.
  bool serialize() const;
  // The file and the stack's files written as one step (KPHistoryStepFiles),
  // then the layers' attribute files; undo and redo save themselves so.
  bool serializeWithStack(const KPLayerStack& stack) const;
  // True when the file was read (see above for damaged files); the layer ID
  // counter is then raised above every layer the steps name. A missing or
  // empty file, or one older than the minimum version, answers false and
  // changes nothing. Hidden version files left by a crash are restored first.
  bool deserialize();

  void printUndoList() const;
  void printRedoList() const;
  // Hooks for recording history moves; they record nothing.
  static void recordMoveWithPrefix(const std::string& /*move*/, const std::string& /*prefix*/) {}
  static void printMoveRecord() {}

  // Renames back every ".hidden" file of the current session folder. Files
  // are hidden only for the moment a new action disposes of the redo list;
  // a crash in that moment would leave the newest layer versions hidden and
  // the session would open with black layers.
  static void restoreHiddenFiles();

  const std::shared_ptr<KPAction>& currentAction() const { return currentAction_; }
  const std::vector<std::shared_ptr<KPAction>>& undoList() const { return undoList_; }
  const std::vector<std::shared_ptr<KPAction>>& redoList() const { return redoList_; }
  bool disableCapture() const { return disableCapture_; }
  int32_t historyVersion() const { return historyVersion_; }
  int32_t minimumSupportedVersion() const { return kMinimumSupportedVersion; }

 private:
  using ActionList = std::vector<std::shared_ptr<KPAction>>;

  bool writeTo(const std::filesystem::path& path) const;
  void refuseUnsavedStep(std::shared_ptr<KPAction> previous, ActionList undone);
  // Undoes a step that was not saved, with capture off, and tells the user.
  std::shared_ptr<KPActionContext> takeBack(KPAction& unsaved, const std::string& reason);
  void makeTopLayerCurrentInClassic(KPActionContext& context) const;
  void disposeList(std::vector<std::shared_ptr<KPAction>>& list);
  // New layers must not take the ID, and so the files, of a layer a step
  // would bring back.
  void raiseLayerIDCounterAboveSteps() const;

  std::weak_ptr<KPActionContext> context_;
  std::vector<std::shared_ptr<KPAction>> undoList_;
  std::vector<std::shared_ptr<KPAction>> redoList_;
  std::shared_ptr<KPAction> currentAction_;
  bool disableCapture_ = false;
  int32_t historyVersion_ = kHistoryVersion;
};
