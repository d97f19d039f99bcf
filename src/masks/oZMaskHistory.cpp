/*
 * Keeps a bounded undo and redo history of mask steps as numbered files in the session folder.
 * Files tail_ + 1 to head_ can be undone and the next redoCount_ files redone; the counters are
 * saved beside them as a property list. Steps are written either at once or by a chain of
 * background jobs that run one after another, and settleWrites winds the counters back when a
 * queued step was refused. Public methods call each other with mutex_ held, so it must stay
 * lockable again by the same thread, and a job must never take it, because methods wait for the
 * jobs while holding it.
 */
#include "masks/oZMaskHistory.h"

#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "gpu/KPMetalImage.h"
#include "masks/oZMaskAction.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Invariant.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Value.h"

namespace {

constexpr const char* kHeadKey = "undoHead";
constexpr const char* kTailKey = "undoTail";
constexpr const char* kRedoKey = "redoCount";
constexpr const char* kLayerKey = "lastEditingMaskLayerID";

// Only the start and end of the name are tested, so resetHistory also removes step files whose
// numbers the counters no longer cover.
bool isStepFile(const std::filesystem::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  return entry.is_regular_file() && name.starts_with("mask") && name.ends_with(".mask");
}

void removeLogged(const std::filesystem::path& path) {
  std::error_code error;
  // Removing a file that does not exist sets no error, so only real failures are logged.
  std::filesystem::remove(path, error);
  if (error) plat::logWarning("Could not delete {}: {}", path.string(), error.message());
}

bool sessionOpen() {
  return !oZCommon::sessionFolder().empty();
}

std::filesystem::path historyPath() {
  return oZCommon::getLibraryPathForFileForSession(oZMaskHistory::kHistoryFileName, true);
}

}  // namespace

oZMaskHistory::oZMaskHistory() = default;

oZMaskHistory::~oZMaskHistory() {
  // Queued step jobs use this object's refusedFrom_, so they must end before it is destroyed.
  waitForWrites();
}

int oZMaskHistory::numberOfUndo() const {
  std::scoped_lock guard(mutex_);
  // With head_ 7 and tail_ 4 there are three steps, in files 5, 6 and 7.
  return head_ - tail_;
}

int oZMaskHistory::numberOfRedo() const {
  std::scoped_lock guard(mutex_);
  return redoCount_;
}

int oZMaskHistory::undoHead() const {
  std::scoped_lock guard(mutex_);
  return head_;
}

int oZMaskHistory::undoTail() const {
  std::scoped_lock guard(mutex_);
  return tail_;
}

std::string oZMaskHistory::stepFileName(int number) {
  return "mask" + std::to_string(number) + ".mask";
}

bool oZMaskHistory::commitAction(const oZMaskAction& action, const std::function<void()>& foldOldest) {
  std::scoped_lock guard(mutex_);
  // Settled first, because a refused queued step moves head_ back and with it the number this step
  // gets.
  settleWrites();
  if (head_ >= kLargestStepNumber) {
    plat::logError("The mask history's step numbers are used up at {} / {} / {}; the step is not kept", head_,
                   tail_, redoCount_);
    return false;
  }
  const int number = head_ + 1;
  // The file is written before any counter moves, so a failed write leaves the counters as they
  // were.
  if (!action.serialize(stepFileName(number))) {
    plat::logError("Mask step {} could not be written; the history stays at {} / {} / {}", number, head_,
                   tail_, redoCount_);
    return false;
  }
  // Called before the window moves, while undoActionAtIndex(0) still returns the step about to
  // drop out.
  if (foldOldest && numberOfUndo() >= kMaxUndoLevels) foldOldest();
  head_ = number;
  // With a limit of 3, say, tail_ 2 and a new head_ of 6 delete file 2 and move tail_ to 3; the
  // window is then 4 to 6 and file 3 is still on disk.
  if (head_ - tail_ > kMaxUndoLevels) {
    // The file that left the window at the previous overflow goes now; the
    // one leaving now stays until the next.
    oZMaskAction::unlink(stepFileName(tail_));
    ++tail_;
  }
  // Runs after head_ has moved on, so the new step's own file, which may have reused the first
  // redo number, is not deleted.
  deleteRedoFiles();
  redoCount_ = 0;
  serialize();
  return true;
}

// Moves the counters now and leaves making and writing the step to a background job. True
// therefore means queued, not stored; a later failure calls refused on the writer thread and is
// taken back by the next settleWrites. Neither makeStep nor refused may call methods of this
// history that lock or wait, since another thread can hold mutex_ while it waits for this very
// job.
bool oZMaskHistory::commitActionLater(std::function<std::shared_ptr<oZMaskAction>()> makeStep,
                                      const std::function<void()>& foldOldest,
                                      std::function<void()> refused) {
  std::scoped_lock guard(mutex_);
  if (head_ >= kLargestStepNumber) {
    plat::logError("The mask history's step numbers are used up at {} / {} / {}; the step is not kept", head_,
                   tail_, redoCount_);
    return false;
  }
  if (!sessionOpen()) {
    plat::logError("No session is open to keep mask step {} in", head_ + 1);
    return false;
  }
  if (foldOldest && numberOfUndo() >= kMaxUndoLevels) foldOldest();
  const int number = head_ + 1;
  head_ = number;
  // The paths are taken now: the session may change before the writer runs.
  const auto pathOf = [](int step) {
    return oZCommon::getLibraryPathForFileForSession(stepFileName(step), true);
  };
  std::vector<std::filesystem::path> dropped;
  if (head_ - tail_ > kMaxUndoLevels) {
    // As in commitAction: the file that left the window at the previous
    // overflow goes now.
    dropped.push_back(pathOf(tail_));
    ++tail_;
  }
  // The whole possible redo range is listed, not just redoCount_ files; numbers without a file do
  // no harm when removed.
  for (int redo = head_ + 1; redo <= head_ + kMaxUndoLevels; ++redo) dropped.push_back(pathOf(redo));
  redoCount_ = 0;
  // The counters are captured as they stand with this step included, and the job writes them after
  // the step file, so the stored counters do not run ahead of the files.
  enqueueWrite([this, number, makeStep = std::move(makeStep), refused = std::move(refused),
                stepPath = pathOf(number), dropped = std::move(dropped), counters = counterBytes(),
                countersPath = historyPath()] {
    // If step 8 is refused, queued steps 9 and 10 are skipped too, as the history cannot have a
    // gap; settleWrites then puts head_ back to 7.
    if (const int first = refusedFrom_.load(); first != 0) {
      plat::logError("Mask step {} follows the refused step {} and is not written", number, first);
      return;
    }
    const auto step = makeStep ? makeStep() : nullptr;
    if (!step || !step->serializeToPath(stepPath)) {
      plat::logError("Mask step {} could not be {}; it is taken back", number, step ? "written" : "made");
      refusedFrom_.store(number);
      if (refused) refused();
      return;
    }
    // Old files go only once the new step is on disk, so a refused step deletes nothing.
    for (const auto& path : dropped) {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
    if (!counters ||
        !plat::AtomicFile::write(countersPath, *counters, plat::AtomicFile::Durability::CrashSafe))
      plat::logError("The mask history's counters could not be written with step {}", number);
  });
  return true;
}

// Waits for the queued jobs and takes back refused steps; true means that the counters changed.
// Methods that change the counters or number a step directly call it first.
bool oZMaskHistory::settleWrites() {
  waitForWrites();
  std::scoped_lock guard(mutex_);
  // Reads and clears the mark in one step, so a refusal is handled once.
  const int first = refusedFrom_.exchange(0);
  if (first == 0) return false;
  head_ = first - 1;
  // tail_ moves when a step is queued: with a limit of 3, steps 4 to 8 push it from 0 to 5, and a
  // refusal of 4 sets head_ to 3, so tail_ must drop to 3 and the window is empty.
  if (tail_ > head_) {
    plat::logError(
        "Mask steps from {} on were refused after the window passed them; the window restarts at {}", first,
        head_);
    tail_ = head_;
  }
  redoCount_ = 0;
  replayState_.drop();
  deleteRedoFiles();
  serialize();
  return true;
}

void oZMaskHistory::deleteRedoFiles() const {
  // Goes through the full limit because the redo count is held to it, which also catches files
  // left from before.
  for (int number = head_ + 1; number <= head_ + kMaxUndoLevels; ++number)
    oZMaskAction::unlink(stepFileName(number));
}

std::shared_ptr<oZMaskAction> oZMaskHistory::undoActionAtIndex(int index) const {
  waitForWrites();
  std::scoped_lock guard(mutex_);
  // Index 0 is the oldest step that can be undone: with tail_ 4 it is file 5.
  return oZMaskAction::deserialize(stepFileName(tail_ + 1 + index));
}

std::shared_ptr<oZMaskAction> oZMaskHistory::redoActionAtIndex(int index) const {
  waitForWrites();
  std::scoped_lock guard(mutex_);
  // Index 0 is the step that would be redone next.
  return oZMaskAction::deserialize(stepFileName(head_ + 1 + index));
}

// Moves the counters only; the step's file stays and becomes the first redo file. Nothing is
// checked here, so the caller must know that numberOfUndo() is above zero.
void oZMaskHistory::undone() {
  std::scoped_lock guard(mutex_);
  settleWrites();
  --head_;
  ++redoCount_;
  serialize();
}

void oZMaskHistory::redone() {
  std::scoped_lock guard(mutex_);
  settleWrites();
  ++head_;
  --redoCount_;
  serialize();
}

std::shared_ptr<oZMaskAction> oZMaskHistory::undo() {
  std::scoped_lock guard(mutex_);
  settleWrites();
  if (numberOfUndo() <= 0) return nullptr;
  auto action = oZMaskAction::deserialize(stepFileName(head_));
  // A step that cannot be read leaves the counters alone. Unlike undone(), this path does not save
  // them after the move.
  if (action) {
    --head_;
    ++redoCount_;
  }
  return action;
}

std::shared_ptr<oZMaskAction> oZMaskHistory::redo() {
  std::scoped_lock guard(mutex_);
  settleWrites();
  if (redoCount_ <= 0) return nullptr;
  // The next redo step sits just above head_, so moving head_ up by one makes it the newest undo
  // step.
  auto action = oZMaskAction::deserialize(stepFileName(head_ + 1));
  if (action) {
    ++head_;
    --redoCount_;
  }
  return action;
}

void oZMaskHistory::clearRedoQueue() {
  std::scoped_lock guard(mutex_);
  settleWrites();
  deleteRedoFiles();
  redoCount_ = 0;
  serialize();
}

// Resets memory only and leaves the files; the next step is number 1 again.
void oZMaskHistory::resetValues() {
  std::scoped_lock guard(mutex_);
  head_ = tail_ = redoCount_ = 0;
  editingMaskLayerID_ = kNoLayer;
  replayState_.drop();
}

void oZMaskHistory::resetHistory() {
  std::scoped_lock guard(mutex_);
  resetValues();
  // A write still queued would bring a file back after the reset.
  waitForWrites();
  // Cleared after the wait, since a job still running could have set it.
  refusedFrom_.store(0);
  startMask_.reset();
  if (!sessionOpen()) return;
  const auto folder = oZCommon::getLibraryFolder(true);
  std::error_code error;
  // With the error argument a folder that cannot be opened gives an empty range instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (isStepFile(entry)) removeLogged(entry.path());
  }
  removeLogged(historyPath());
  removeLogged(oZCommon::getLibraryPathForFileForSession(kStartMaskFileName, true));
}

std::optional<std::vector<uint8_t>> oZMaskHistory::counterBytes() const {
  std::scoped_lock guard(mutex_);
  const auto plist = plat::Value::dictionary(
      {{kHeadKey, head_}, {kTailKey, tail_}, {kRedoKey, redoCount_}, {kLayerKey, editingMaskLayerID_}});
  return plat::PropertyList::toData(plist, plat::PropertyList::Format::Xml);
}

bool oZMaskHistory::serialize() const {
  // After what the writer still holds, so the newest counters stay on disk.
  waitForWrites();
  std::scoped_lock guard(mutex_);
  // Written with every step, undo and redo, as the steps are: whole after a
  // crash, without flushes.
  const auto bytes = counterBytes();
  if (bytes && plat::AtomicFile::write(historyPath(), *bytes, plat::AtomicFile::Durability::CrashSafe))
    return true;
  plat::logError("The mask history's counters {} / {} / {} could not be written", head_, tail_, redoCount_);
  return false;
}

void oZMaskHistory::deserialize() {
  waitForWrites();
  std::scoped_lock guard(mutex_);
  refusedFrom_.store(0);
  replayState_.drop();
  const auto plist = plat::PropertyList::read(historyPath());
  if (!plist || !plist->isDictionary()) {
    resetValues();
    return;
  }
  bool inRange = true;
  // A missing or non-integer entry keeps the field's present value. Once one number does not fit
  // 32 bits, inRange stays false and no later field is filled, so a value such as 4294967296 is
  // not cut down to 0.
  const auto take = [&](const char* key, int32_t& field) {
    const auto* value = plist->find(key);
    if (!value || !value->isInteger()) return;
    const int64_t stored = value->asInt();
    inRange = inRange && std::in_range<int32_t>(stored);
    if (inRange) field = static_cast<int32_t>(stored);
  };
  take(kHeadKey, head_);
  take(kTailKey, tail_);
  take(kRedoKey, redoCount_);
  take(kLayerKey, editingMaskLayerID_);
  if (!inRange || !validCounters()) {
    plat::logError("The mask history's counters {} / {} / {} describe no history; starting empty", head_,
                   tail_, redoCount_);
    resetValues();
  }
}

// Checks that the counters can describe real files: head_ 12, tail_ 5 and two redo steps mean
// files 6 to 12 and 13 to 14. The redo limit also keeps every redo file within the reach of
// deleteRedoFiles.
bool oZMaskHistory::validCounters() const {
  return tail_ >= 0 && head_ >= tail_ && head_ < kLargestStepNumber && head_ - tail_ <= kMaxUndoLevels &&
         redoCount_ >= 0 && redoCount_ <= kMaxUndoLevels;
}

void oZMaskHistory::serializeStartMask() {
  std::scoped_lock guard(mutex_);
  if (!startMask_ || !startMaskModified_) return;
  const auto path = getStartMakFilePath();
  if (!path) {
    plat::logWarning("No session is open to save the start mask into");
    return;
  }
  auto pixels = startMask_->getPixelRepresentation();
  if (!pixels) {
    plat::logError("The start mask could not be read back for saving");
    return;
  }
  // One serial writer: saves reach the disk in the order they were asked
  // for, so the newest start mask is the one that stays.
  enqueueWrite([pixels, path = *path] {
    if (!pixels->serializeToPath(path))
      plat::logError("The start mask could not be written to {}", path.string());
  });
  startMaskModified_ = false;
}

// Writes on the calling thread, not through the queue, and returns false when no session is open.
bool oZMaskHistory::saveMaskImage(oZImage& image) const {
  const auto path = getStartMakFilePath();
  return path && image.serializeToPath(*path);
}

// A job that throws would only leave its exception in a future that is
// waited for, never read: it is reported here instead.
void oZMaskHistory::enqueueWrite(std::function<void()> job) const {
  std::scoped_lock writer(writerMutex_);
  // Each job first waits for the one before it, which keeps the order although each may have its
  // own thread. Its copy of the future also keeps the earlier state alive; releasing the last
  // reference to it here would block until that job ended.
  lastWrite_ =
      std::async(std::launch::async, [previous = lastWrite_, job = std::move(job)] {
        if (previous.valid()) previous.wait();
        try {
          job();
        } catch (const std::exception& error) {
          plat::reportInvariant("oZMaskHistory::enqueueWrite", "a mask write failed: {}", error.what());
        } catch (...) {
          plat::reportInvariant("oZMaskHistory::enqueueWrite", "a mask write failed with an unknown error");
        }
      }).share();
}

void oZMaskHistory::waitForWrites() const {
  std::shared_future<void> last;
  {
    // The future is copied under the lock and waited for outside it, so others can queue
    // meanwhile. A job must not call this, as it would wait for itself.
    std::scoped_lock writer(writerMutex_);
    last = lastWrite_;
  }
  if (last.valid()) last.wait();
}

bool oZMaskHistory::deserializeStartMask(std::optional<plat::Size> layerSize) {
  // A save still queued must land first, or an older start mask would be read.
  waitForWrites();
  std::scoped_lock guard(mutex_);
  const auto path = getStartMakFilePath();
  if (!path || !std::filesystem::exists(*path)) return false;
  oZImage pixels;
  if (!pixels.deserializeFromPath(*path)) return false;
  // Without a layer size the check is skipped. On every failure the current startMask_ is kept.
  if (layerSize && pixels.size() != *layerSize) {
    plat::logError("The stored start mask is {} x {}, the layer {} x {}; it is not used", pixels.width(),
                   pixels.height(), layerSize->width, layerSize->height);
    return false;
  }
  startMask_ = KPMetalImage::createWithImage(pixels);
  return true;
}

std::optional<std::filesystem::path> oZMaskHistory::getStartMakFilePath() const {
  if (!sessionOpen()) return std::nullopt;
  return oZCommon::getLibraryPathForFileForSession(kStartMaskFileName, true);
}

std::shared_ptr<KPMetalImage> oZMaskHistory::startMask() const {
  std::scoped_lock guard(mutex_);
  return startMask_;
}

// Does not mark the mask as modified; without setStartMaskModified(true), serializeStartMask skips
// it.
void oZMaskHistory::setStartMask(std::shared_ptr<KPMetalImage> mask) {
  std::scoped_lock guard(mutex_);
  startMask_ = std::move(mask);
}

bool oZMaskHistory::startMaskModified() const {
  std::scoped_lock guard(mutex_);
  return startMaskModified_;
}

void oZMaskHistory::setStartMaskModified(bool modified) {
  std::scoped_lock guard(mutex_);
  startMaskModified_ = modified;
}

int32_t oZMaskHistory::editingMaskLayerID() const {
  std::scoped_lock guard(mutex_);
  return editingMaskLayerID_;
}

void oZMaskHistory::setEditingMaskLayerID(int32_t layerID) {
  std::scoped_lock guard(mutex_);
  editingMaskLayerID_ = layerID;
}
