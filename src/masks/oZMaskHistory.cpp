#include "masks/oZMaskHistory.h"

#include <string>
#include <system_error>
#include <utility>

#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "gpu/KPMetalImage.h"
#include "masks/oZMaskAction.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Value.h"

namespace {

constexpr const char* kHeadKey = "undoHead";
constexpr const char* kTailKey = "undoTail";
constexpr const char* kRedoKey = "redoCount";
constexpr const char* kLayerKey = "lastEditingMaskLayerID";

bool isStepFile(const std::filesystem::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  return entry.is_regular_file() && name.starts_with("mask") && name.ends_with(".mask");
}

void removeLogged(const std::filesystem::path& path) {
  std::error_code error;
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
  waitForStartMaskSave();
}

int oZMaskHistory::numberOfUndo() const {
  std::scoped_lock guard(mutex_);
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
  if (head_ >= kLargestStepNumber) {
    plat::logError("The mask history's step numbers are used up at {} / {} / {}; the step is not kept", head_,
                   tail_, redoCount_);
    return false;
  }
  const int number = head_ + 1;
  if (!action.serialize(stepFileName(number))) {
    plat::logError("Mask step {} could not be written; the history stays at {} / {} / {}", number, head_,
                   tail_, redoCount_);
    return false;
  }
  if (foldOldest && numberOfUndo() >= kMaxUndoLevels) foldOldest();
  head_ = number;
  if (head_ - tail_ > kMaxUndoLevels) {
    // The file that left the window at the previous overflow goes now; the
    // one leaving now stays until the next.
    oZMaskAction::unlink(stepFileName(tail_));
    ++tail_;
  }
  deleteRedoFiles();
  redoCount_ = 0;
  serialize();
  return true;
}

void oZMaskHistory::deleteRedoFiles() const {
  for (int number = head_ + 1; number <= head_ + kMaxUndoLevels; ++number)
    oZMaskAction::unlink(stepFileName(number));
}

std::shared_ptr<oZMaskAction> oZMaskHistory::undoActionAtIndex(int index) const {
  std::scoped_lock guard(mutex_);
  return oZMaskAction::deserialize(stepFileName(tail_ + 1 + index));
}

std::shared_ptr<oZMaskAction> oZMaskHistory::redoActionAtIndex(int index) const {
  std::scoped_lock guard(mutex_);
  return oZMaskAction::deserialize(stepFileName(head_ + 1 + index));
}

void oZMaskHistory::undone() {
  std::scoped_lock guard(mutex_);
  --head_;
  ++redoCount_;
  serialize();
}

void oZMaskHistory::redone() {
  std::scoped_lock guard(mutex_);
  ++head_;
  --redoCount_;
  serialize();
}

std::shared_ptr<oZMaskAction> oZMaskHistory::undo() {
  std::scoped_lock guard(mutex_);
  if (numberOfUndo() <= 0) return nullptr;
  auto action = oZMaskAction::deserialize(stepFileName(head_));
  if (action) {
    --head_;
    ++redoCount_;
  }
  return action;
}

std::shared_ptr<oZMaskAction> oZMaskHistory::redo() {
  std::scoped_lock guard(mutex_);
  if (redoCount_ <= 0) return nullptr;
  auto action = oZMaskAction::deserialize(stepFileName(head_ + 1));
  if (action) {
    ++head_;
    --redoCount_;
  }
  return action;
}

void oZMaskHistory::clearRedoQueue() {
  std::scoped_lock guard(mutex_);
  deleteRedoFiles();
  redoCount_ = 0;
  serialize();
}

void oZMaskHistory::resetValues() {
  std::scoped_lock guard(mutex_);
  head_ = tail_ = redoCount_ = 0;
  editingMaskLayerID_ = kNoLayer;
}

void oZMaskHistory::resetHistory() {
  std::scoped_lock guard(mutex_);
  resetValues();
  // A save still queued would bring the start mask back after the reset.
  waitForStartMaskSave();
  startMask_.reset();
  if (!sessionOpen()) return;
  const auto folder = oZCommon::getLibraryFolder(true);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (isStepFile(entry)) removeLogged(entry.path());
  }
  removeLogged(historyPath());
  removeLogged(oZCommon::getLibraryPathForFileForSession(kStartMaskFileName, true));
}

bool oZMaskHistory::serialize() const {
  std::scoped_lock guard(mutex_);
  const auto plist = plat::Value::dictionary(
      {{kHeadKey, head_}, {kTailKey, tail_}, {kRedoKey, redoCount_}, {kLayerKey, editingMaskLayerID_}});
  // Written with every step, undo and redo, as the steps are: whole after a
  // crash, without flushes.
  const auto bytes = plat::PropertyList::toData(plist, plat::PropertyList::Format::Xml);
  if (bytes && plat::AtomicFile::write(historyPath(), *bytes, plat::AtomicFile::Durability::CrashSafe))
    return true;
  plat::logError("The mask history's counters {} / {} / {} could not be written", head_, tail_, redoCount_);
  return false;
}

void oZMaskHistory::deserialize() {
  std::scoped_lock guard(mutex_);
  const auto plist = plat::PropertyList::read(historyPath());
  if (!plist || !plist->isDictionary()) {
    resetValues();
    return;
  }
  bool inRange = true;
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
  std::scoped_lock writer(writerMutex_);
  lastSave_ = std::async(std::launch::async, [previous = lastSave_, pixels, path = *path] {
                if (previous.valid()) previous.wait();
                if (!pixels->serializeToPath(path))
                  plat::logError("The start mask could not be written to {}", path.string());
              }).share();
  startMaskModified_ = false;
}

bool oZMaskHistory::saveMaskImage(oZImage& image) const {
  const auto path = getStartMakFilePath();
  return path && image.serializeToPath(*path);
}

void oZMaskHistory::waitForStartMaskSave() const {
  std::shared_future<void> last;
  {
    std::scoped_lock writer(writerMutex_);
    last = lastSave_;
  }
  if (last.valid()) last.wait();
}

bool oZMaskHistory::deserializeStartMask(std::optional<plat::Size> layerSize) {
  std::scoped_lock guard(mutex_);
  const auto path = getStartMakFilePath();
  if (!path || !std::filesystem::exists(*path)) return false;
  oZImage pixels;
  if (!pixels.deserializeFromPath(*path)) return false;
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
