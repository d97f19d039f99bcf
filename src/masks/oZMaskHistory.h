#pragma once

// The undo history of the mask of the one layer being masked, owned by the
// editor state and replaced by an empty one when a project unloads. Every
// step is a file of its own in the current session folder ("mask<n>.mask"),
// the counters live in the property list "maskHistory" and the layer as it
// was when editing began, with the steps that left the 25-step window folded
// in, is the start mask ("startMask.pic"), so an unfinished edit survives a
// restart.
//
// Steps are numbered by a growing index: the window holds tail + 1 .. head,
// the redo range head + 1 .. head + redo count.
//
// What it promises: on disk a step counts only once its file is there; files
// are replaced atomically; damaged files read as missing. One serial writer
// writes start masks and the steps handed over by commitActionLater, in the
// order they were handed over, so the newest save is the one on disk; every
// operation that reads or writes history files, lock(), reset and
// destruction wait for it. Every operation holds the history's recursive
// lock; callers that need several operations to be one (the mask tools'
// commit, undo, redo, clear and invert) hold lock() around them.
// What it leaves to callers: folding the oldest step into the start mask
// (GPU work), which commitAction asks of them through its fold callback.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "masks/oZMaskReplayState.h"
#include "platform/graphics/Geometry.h"

class KPMetalImage;
class oZImage;
class oZMaskAction;

class oZMaskHistory {
 public:
  static constexpr const char* kStartMaskFileName = "startMask.pic";
  static constexpr const char* kHistoryFileName = "maskHistory";
  static constexpr int32_t kNoLayer = -1;
  static constexpr int kMaxUndoLevels = 25;
  // Step numbers stay at or below this, so that every number the window and
  // the redo range reach (up to head + kMaxUndoLevels + 1) is an int.
  static constexpr int kLargestStepNumber = INT32_MAX - kMaxUndoLevels - 1;

  oZMaskHistory();
  ~oZMaskHistory();
  oZMaskHistory(const oZMaskHistory&) = delete;
  oZMaskHistory& operator=(const oZMaskHistory&) = delete;

  // Settles the writer's work first (settleWrites), then locks.
  std::unique_lock<std::recursive_mutex> lock() {
    settleWrites();
    return std::unique_lock(mutex_);
  }

  int maxUndoLevels() const { return kMaxUndoLevels; }
  int numberOfUndo() const;
  int numberOfRedo() const;
  int undoHead() const;
  int undoTail() const;

  static std::string stepFileName(int number);

  // Writes the step as the file numbered head + 1. When that fails nothing
  // changes and the answer is false. Otherwise, with the window full, calls
  // foldOldest (which must fold undoActionAtIndex(0) into the start mask),
  // then moves the counters, drops the discarded redo steps and writes the
  // property list.
  bool commitAction(const oZMaskAction& action, const std::function<void()>& foldOldest = {});

  // commitAction for a step whose pixels are still on the GPU: the counters
  // move now, so the step is the newest from here on, and `makeStep` runs on
  // the writer (it may wait for the GPU), followed there by the step's file,
  // the files the step drops and the property list. A step that cannot be
  // made or written is refused, and so is every step handed over after it:
  // `refused` is called on the writer, and the next settleWrites takes them
  // out of the counters again. False, with nothing changed, when the step
  // numbers are used up or no session is open.
  bool commitActionLater(std::function<std::shared_ptr<oZMaskAction>()> makeStep,
                         const std::function<void()>& foldOldest, std::function<void()> refused);
  // Waits for the writer; when it refused steps, the counters go back to the
  // step before the first refused one, without redo steps, and are written.
  // True when steps were taken back.
  bool settleWrites();

  // Step tail + 1 + i, or head + 1 + i; null when unreadable.
  std::shared_ptr<oZMaskAction> undoActionAtIndex(int index) const;
  std::shared_ptr<oZMaskAction> redoActionAtIndex(int index) const;
  void undone();
  void redone();
  // The newest step (or the next to redo), moving the counters when it reads;
  // the property list is not written.
  std::shared_ptr<oZMaskAction> undo();
  std::shared_ptr<oZMaskAction> redo();
  void clearRedoQueue();

  void resetValues();
  // Empties the history: counters, every "mask...mask" file of the session
  // folder, the property list, the start mask and its file. Files are
  // touched only while a session is open.
  void resetHistory();

  bool serialize() const;
  // A missing key keeps its field; an unreadable file, or counters that do
  // not describe a history (negative, tail above head, a window or redo
  // range above 25), reset the values.
  void deserialize();

  // Reads the start mask back and hands it to the serial writer.
  void serializeStartMask();
  // Writes the image as the start mask of the current session, now.
  bool saveMaskImage(oZImage& image) const;
  // Blocks until every step and start mask handed to the writer is on disk
  // or refused.
  void waitForWrites() const;
  // Takes the stored start mask when it can be read and, with a layer size
  // given, has that size; otherwise the start mask stays as it was.
  bool deserializeStartMask(std::optional<plat::Size> layerSize = std::nullopt);

  // The start-mask file in the current session folder (or the redirect
  // folder while one is set); none while no session is open.
  std::optional<std::filesystem::path> getStartMakFilePath() const;

  std::shared_ptr<KPMetalImage> startMask() const;
  void setStartMask(std::shared_ptr<KPMetalImage> mask);
  bool startMaskModified() const;
  void setStartMaskModified(bool modified);

  // What makes undo immediate; dropped with every reset, deserialize and
  // take-back. Used under lock().
  oZMaskReplayState& replayState() { return replayState_; }

  // The layer whose mask is being edited, else kNoLayer.
  int32_t editingMaskLayerID() const;
  void setEditingMaskLayerID(int32_t layerID);

 private:
  bool validCounters() const;
  void deleteRedoFiles() const;
  std::optional<std::vector<uint8_t>> counterBytes() const;
  // Runs `job` on the writer after every job handed over before it.
  void enqueueWrite(std::function<void()> job) const;

  mutable std::recursive_mutex mutex_;
  int head_ = 0;
  int tail_ = 0;
  int redoCount_ = 0;
  bool startMaskModified_ = false;
  int32_t editingMaskLayerID_ = kNoLayer;
  std::shared_ptr<KPMetalImage> startMask_;
  oZMaskReplayState replayState_;
  // The newest write; each first waits for the one before it. Plain
  // threads, so waiting never depends on a shared pool (not even at exit).
  mutable std::mutex writerMutex_;
  mutable std::shared_future<void> lastWrite_;
  // The first step the writer refused, else 0.
  std::atomic<int> refusedFrom_ = 0;
};
