#pragma once

// Reads the steps of a replay from their files and uploads their snapshots
// on a worker thread, so the next step is read while the GPU applies this
// one. Two slots are taken in turn, each a snapshot buffer the file is read
// into and a one-channel texture the snapshot is uploaded to; both are kept
// while the snapshot size stays, and from one replay to the next in a
// process-wide cache, so a replay of steps of one size allocates and clears
// no memory.
//
// What it promises:
// - A slot's buffer is read into again only once its previous upload has
//   run; a buffer still held by an earlier step is left to it and a new one
//   is made.
// - Uploads and the caller's draws run on the one GPU queue in commit order.
// What it leaves to callers: a slot's texture is written again by the load
// after next, so a step's draw must be committed before load() is called
// for the step two after it, and a step must not be kept past that call.

#include <future>
#include <memory>

class KPMetalImage;
class oZImage8Bit;
class oZMaskAction;

namespace plat::gpu {
class CommandBuffer;
}

class oZMaskStepLoader {
 public:
  struct Loaded {
    // Null for a missing or damaged file.
    std::shared_ptr<oZMaskAction> step;
    // Null for a step without a snapshot, or when the upload failed.
    std::shared_ptr<KPMetalImage> mask;
  };

  oZMaskStepLoader();
  // Leaves the slots to the next replay; the caller has waited for its loads.
  ~oZMaskStepLoader();
  oZMaskStepLoader(const oZMaskStepLoader&) = delete;
  oZMaskStepLoader& operator=(const oZMaskStepLoader&) = delete;

  // Step `number` of the current session, read and uploaded into the next
  // slot on a worker thread.
  std::future<Loaded> load(int number);

  // A step's snapshot uploaded into `reusable` when it is of the snapshot's
  // size, else into a new image left in `reusable`; the upload's command
  // buffer goes to `upload` when given. Null for steps without a snapshot.
  static std::shared_ptr<KPMetalImage> uploadSnapshotInto(const oZMaskAction& action,
                                                          std::shared_ptr<KPMetalImage>& reusable,
                                                          std::shared_ptr<plat::gpu::CommandBuffer>* upload);

  // The two slots; defined where they are used.
  struct Slots;

 private:
  std::unique_ptr<Slots> slots_;
  size_t next_ = 0;
};
