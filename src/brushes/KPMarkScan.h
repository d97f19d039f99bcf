#pragma once

// Finds the marked pixels of a picture (alpha below 255) on the GPU: their
// bounding box and how many there are, so that a run reads back a few bytes
// rather than the picture.
//
// What it promises
// - scanImage answers the first and last marked column and row and the
//   count, or nothing when no pixel is marked; it waits for the GPU work
//   committed before it.
//
// What it leaves to callers
// - An RGBA8 image; one scan at a time per scanner.

#include <cstddef>
#include <memory>
#include <optional>

#include "platform/gpu/Forward.h"

class KPMetalImage;

class KPMarkScan {
 public:
  struct Bounds {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    size_t count = 0;
  };

  KPMarkScan();
  ~KPMarkScan();
  KPMarkScan(const KPMarkScan&) = delete;
  KPMarkScan& operator=(const KPMarkScan&) = delete;

  std::optional<Bounds> scanImage(const std::shared_ptr<KPMetalImage>& image);

 private:
  std::shared_ptr<plat::gpu::ComputePipelineState> pipeline_;
  std::shared_ptr<plat::gpu::Buffer> result_;
};
