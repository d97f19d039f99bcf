/*
 * Keeps a bounded undo and redo history as numbered files in a folder, moving counters rather than
 * file contents. A commit advances the head, drops the oldest step once the limit is passed and
 * deletes the files beyond the head; undo and redo only shift the head by one, move a name between
 * the two lists and return the path to load. The step file has to be in place before its commit,
 * since nothing here writes it. Each of these changes ends by storing the counters and names as
 * property lists in the same folder.
 */
#include "document/KPUndoRedoManager.h"

#include <algorithm>
#include <regex>
#include <system_error>

#include "core/oZCommon.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Value.h"

namespace fs = std::filesystem;
using plat::Value;

namespace {

// These keys are the stored format of the counters: serialize() writes them and readCounters()
// looks them up, so renaming one makes older values read as missing.
constexpr const char* kHeadKey = "undoHead";
constexpr const char* kTailKey = "undoTail";
constexpr const char* kRedoKey = "numRedo";
constexpr const char* kMaxKey = "maxUndo";

std::string stepName(int32_t step) {
  return "action" + std::to_string(step);
}

Value namesValue(const std::vector<std::string>& names) {
  Value list = Value::array();
  for (const auto& name : names) list.getArray()->push_back(Value(name));
  return list;
}

// A missing or unreadable file is an empty list; entries that are not
// strings are skipped.
std::vector<std::string> readNames(const fs::path& path) {
  std::vector<std::string> names;
  std::error_code error;
  if (!fs::exists(path, error)) return names;
  const auto list = plat::PropertyList::read(path);
  if (!list || !list->isArray()) return names;
  for (const Value& entry : *list->getArray())
    if (const auto* text = entry.getString()) names.push_back(*text);
  return names;
}

// With an empty source neither list changes. The guard is needed because the names are loaded from
// files separate from the counters, so a list can be shorter than the counters suggest.
template <typename T>
void moveLast(std::vector<T>& from, std::vector<T>& to) {
  if (from.empty()) return;
  to.push_back(std::move(from.back()));
  from.pop_back();
}

}  // namespace

// Emptying the folder comes first, so when it exists deserialize() reads back the zero counters
// that removeAllUndoRedo() has just stored. When the folder has to be created, no state is written
// until the first change.
KPUndoRedoManager::KPUndoRedoManager(const std::string& name, int32_t maxUndoLevels)
    : mMaxUndoLevels(std::clamp(maxUndoLevels, 1, kLargestMaxUndoLevels)),
      mPath(oZCommon::getLibraryPathForFileForSession(name, false)) {
  removeAllUndoRedo();
  std::error_code error;
  if (fs::is_directory(mPath, error)) {
    deserialize();
    return;
  }
  // A plain file where the folder belongs is not ours to keep: the ring
  // needs the place.
  if (fs::exists(mPath, error)) fs::remove(mPath, error);
  // create_directories also returns false for a folder that already exists, so only a set error
  // code counts as failure.
  if (!fs::create_directories(mPath, error) && error)
    plat::logError("Undo ring folder {} cannot be made: {}", mPath.string(), error.message());
}

fs::path KPUndoRedoManager::stepPath(int32_t step) const {
  return mPath / stepName(step);
}

void KPUndoRedoManager::deleteStep(int32_t step) const {
  std::error_code error;
  fs::remove(stepPath(step), error);
  // The anchors keep other steps out: for step 3, "action3_a" and "action3_B" match, but
  // "action31_a" and "action3_ab" do not.
  const std::regex companion("^" + stepName(step) + "_[a-z]$", std::regex::icase);
  // Paths are collected first and removed afterwards, so the folder does not change while it is
  // being iterated.
  std::vector<fs::path> doomed;
  for (const auto& entry : fs::directory_iterator(mPath, error))
    if (std::regex_match(entry.path().filename().string(), companion)) doomed.push_back(entry.path());
  for (const auto& path : doomed) fs::remove(path, error);
}

// Ignores the redo count and tries as many steps as the ring may hold, which also catches leftover
// files. With head 5 and three levels it tries steps 6, 7 and 8; missing files are no error.
void KPUndoRedoManager::deleteRedoSteps() const {
  for (int32_t i = 0; i < mMaxUndoLevels; ++i) deleteStep(mUndoHeadIndex + 1 + i);
}

// With three levels, tail 0 and head 3, a commit makes head 4; four steps are too many, so the
// tail becomes 1, "action1" is deleted and steps 2 to 4 remain.
void KPUndoRedoManager::commitAction(const std::string& name) {
  ++mUndoHeadIndex;
  if (mUndoHeadIndex - mUndoTailIndex > mMaxUndoLevels) {
    // The oldest kept step is tail + 1: move the tail onto it, then delete it.
    ++mUndoTailIndex;
    deleteStep(mUndoTailIndex);
  }
  // Must follow the increment of the head: deletion starts at head + 1, and with the old head it
  // would remove the step being committed.
  deleteRedoSteps();
  mUndoActionNames.push_back(name);
  mNumberOfRedo = 0;
  serialize();
}

// With head 3 this returns the path of "action2" and leaves "action3" on disk for redo. The
// current name becomes that of the undone step, not of the step whose file is returned.
std::optional<fs::path> KPUndoRedoManager::undo() {
  if (numberOfUndo() <= 0) {
    currentActioName_.reset();
    return std::nullopt;
  }
  fs::path result = stepPath(mUndoHeadIndex - 1);
  --mUndoHeadIndex;
  ++mNumberOfRedo;
  moveLast(mUndoActionNames, mRedoActionNames);
  serialize();
  currentActioName_ = mRedoActionNames.empty() ? std::nullopt : std::optional(mRedoActionNames.back());
  return result;
}

// The head moves before the path is built, the reverse of undo(): with head 2 and one redo left,
// the result is "action3", the step being applied again.
std::optional<fs::path> KPUndoRedoManager::redo() {
  if (mNumberOfRedo <= 0) {
    currentActioName_.reset();
    return std::nullopt;
  }
  ++mUndoHeadIndex;
  --mNumberOfRedo;
  fs::path result = stepPath(mUndoHeadIndex);
  moveLast(mRedoActionNames, mUndoActionNames);
  serialize();
  currentActioName_ = mUndoActionNames.empty() ? std::nullopt : std::optional(mUndoActionNames.back());
  return result;
}

// The head stays where it is, so the applied steps and their files are untouched.
void KPUndoRedoManager::clearRedo() {
  deleteRedoSteps();
  mNumberOfRedo = 0;
  serialize();
}

// One entry that cannot be deleted is logged and the rest still go. The level limit is kept, and
// the zeroed counters are stored only if the folder exists.
void KPUndoRedoManager::removeAllUndoRedo() {
  std::error_code error;
  std::vector<fs::path> entries;
  if (fs::is_directory(mPath, error))
    for (const auto& entry : fs::directory_iterator(mPath, error)) entries.push_back(entry.path());
  for (const auto& path : entries) {
    std::error_code removeError;
    fs::remove_all(path, removeError);
    if (removeError) plat::logError("Unable to delete: {}", removeError.message());
  }
  mUndoHeadIndex = 0;
  mUndoTailIndex = 0;
  mNumberOfRedo = 0;
  serialize();
}

bool KPUndoRedoManager::serialize() const {
  std::error_code error;
  if (!fs::is_directory(mPath, error)) return false;
  const Value info = Value::dictionary({{kHeadKey, Value(mUndoHeadIndex)},
                                        {kTailKey, Value(mUndoTailIndex)},
                                        {kRedoKey, Value(mNumberOfRedo)},
                                        {kMaxKey, Value(mMaxUndoLevels)}});
  // Each write has its own variable so that a failure does not keep the later files from being
  // written.
  const bool infoWritten = plat::PropertyList::write(info, mPath / kInfoFileName);
  const bool undoWritten =
      plat::PropertyList::write(namesValue(mUndoActionNames), mPath / kUndoNamesFileName);
  const bool redoWritten =
      plat::PropertyList::write(namesValue(mRedoActionNames), mPath / kRedoNamesFileName);
  return infoWritten && undoWritten && redoWritten;
}

// Takes over the four counters together or not at all. A key that is missing or not a number
// stands for the current value, and that mixture must still pass the checks.
void KPUndoRedoManager::readCounters() {
  const auto info = plat::PropertyList::read(mPath / kInfoFileName);
  if (!info || !info->isDictionary()) return;
  const auto counter = [&info](const char* key, int32_t current) -> int64_t {
    const Value* value = info->find(key);
    return value && (value->isInteger() || value->isReal()) ? value->asInt() : current;
  };
  const int64_t head = counter(kHeadKey, mUndoHeadIndex);
  const int64_t tail = counter(kTailKey, mUndoTailIndex);
  const int64_t redoCount = counter(kRedoKey, mNumberOfRedo);
  const int64_t levels = counter(kMaxKey, mMaxUndoLevels);
  // Checked as 64-bit values before narrowing. The last condition keeps the step numbers that a
  // commit and its redo deletion compute within int32: head 2147483000 with 1000 levels is
  // refused.
  const bool usable = levels >= 1 && levels <= kLargestMaxUndoLevels && tail >= 0 && head >= tail &&
                      head - tail <= levels && redoCount >= 0 && redoCount <= levels &&
                      head + levels < INT32_MAX;
  if (!usable) {
    plat::logWarning("Undo ring counters in {} are inconsistent; ignored", mPath.string());
    return;
  }
  mUndoHeadIndex = static_cast<int32_t>(head);
  mUndoTailIndex = static_cast<int32_t>(tail);
  mNumberOfRedo = static_cast<int32_t>(redoCount);
  mMaxUndoLevels = static_cast<int32_t>(levels);
}

// Returns true even when no state file could be read. A single undo name leaves the current name
// empty; it takes two or more to set it.
bool KPUndoRedoManager::deserialize() {
  readCounters();
  mUndoActionNames = readNames(mPath / kUndoNamesFileName);
  mRedoActionNames = readNames(mPath / kRedoNamesFileName);
  currentActioName_.reset();
  if (mUndoActionNames.size() >= 2) currentActioName_ = mUndoActionNames.back();
  return true;
}
