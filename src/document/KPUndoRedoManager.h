#pragma once

// The undo ring of one tool session: numbered step files in a folder of the
// data folder ("action1", "action2", ... plus lettered companions such as
// "action3_a"), written by the tool, and the counters that say which steps
// are undoable and redoable. At most `maxUndoLevels` steps are kept; a
// commit beyond that deletes the oldest step's files. Steps tail + 1 to head
// are applied; head + 1 to head + numberOfRedo can be redone.
//
// State files, all property lists written together after every change of
// the counters: "undoRedoInfo" (integers "undoHead", "undoTail", "numRedo",
// "maxUndo"), "undoActionNames" and "redoActionNames" (arrays of strings).
// Read back files are checked: counters that break the ring's invariants
// and names that are not strings are ignored.
//
// The folder is emptied whenever a ring is made, so a ring never outlives a
// run. Main thread only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class KPUndoRedoManager {
 public:
  static constexpr const char* kInfoFileName = "undoRedoInfo";
  static constexpr const char* kUndoNamesFileName = "undoActionNames";
  static constexpr const char* kRedoNamesFileName = "redoActionNames";
  // Bounds what a damaged "maxUndo" may ask for (each commit tries to delete
  // that many redo steps).
  static constexpr int32_t kLargestMaxUndoLevels = 1000;

  // The ring in the data folder's `name` folder, emptied (or made). Levels
  // are kept between 1 and kLargestMaxUndoLevels.
  KPUndoRedoManager(const std::string& name, int32_t maxUndoLevels);

  // Where the tool writes the next step before committing it (step head + 1).
  std::filesystem::path pathForCurrentAction() const { return stepPath(mUndoHeadIndex + 1); }
  // Makes the step at pathForCurrentAction the newest applied step.
  void commitAction(const std::string& name);
  std::filesystem::path pathForLastAction() const { return stepPath(mUndoHeadIndex); }
  // Level 0 is the oldest kept step, numberOfUndo() - 1 the newest.
  std::filesystem::path pathForActionAtLevel(int32_t level) const {
    return stepPath(mUndoTailIndex + 1 + level);
  }

  int32_t numberOfUndo() const { return mUndoHeadIndex - mUndoTailIndex; }
  int32_t numberOfRedo() const { return mNumberOfRedo; }
  int32_t maxUndoLevels() const { return mMaxUndoLevels; }

  // One step back: the file of the newest step still applied (with none
  // left, step tail, which has no file); nothing when there is nothing to
  // undo.
  std::optional<std::filesystem::path> undo();
  // One step forward: the file of the re-applied step, or nothing.
  std::optional<std::filesystem::path> redo();
  void clearRedo();
  void removeAllUndoRedo();

  bool serialize() const;
  bool deserialize();

  // The step last undone or redone.
  const std::optional<std::string>& currentActioName() const { return currentActioName_; }
  const std::vector<std::string>& undoActionNames() const { return mUndoActionNames; }
  const std::vector<std::string>& redoActionNames() const { return mRedoActionNames; }

 private:
  std::filesystem::path stepPath(int32_t step) const;
  // The step file and its lettered companions.
  void deleteStep(int32_t step) const;
  void deleteRedoSteps() const;
  void readCounters();

  int32_t mUndoHeadIndex = 0;
  int32_t mUndoTailIndex = 0;
  int32_t mNumberOfRedo = 0;
  int32_t mMaxUndoLevels = 0;
  std::filesystem::path mPath;
  std::vector<std::string> mUndoActionNames;
  std::vector<std::string> mRedoActionNames;
  std::optional<std::string> currentActioName_;
};
