#pragma once

// Writes the layers' image and mask files into a project folder being
// packed. Reading back, decoding, joining and encoding run on worker threads,
// several layers at once; the uploads of the reloaded images stay on the
// calling thread, in layer order.

#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <vector>

class KPLayer;
class oZImage;

namespace plat::gpu {
class Texture;
}

class KPProjectLayerPacker {
 public:
  // Called for each reloaded layer once its new image is in place.
  using AfterReload = std::function<void(KPLayer&)>;

  KPProjectLayerPacker(std::filesystem::path folder, AfterReload afterReload);

  // Bottom first. The live-filtered layer is written as it is in memory;
  // every other one is reloaded from its stored colour with the alpha it has
  // now. False at the first layer that cannot be packed: the layers before
  // it are reloaded, it and those after it are left as they are.
  bool pack(const std::vector<std::shared_ptr<KPLayer>>& layers,
            const std::shared_ptr<KPLayer>& liveFiltered);

 private:
  struct Outcome {
    bool written = false;
    std::shared_ptr<oZImage> reloaded;
  };
  struct Pending {
    std::shared_ptr<KPLayer> layer;
    bool reloads = false;
    std::future<Outcome> outcome;
  };

  // What a worker reads the layer's pixels from: its texture, or pixels read
  // back already where only the image itself can read them.
  struct Shown {
    std::shared_ptr<const plat::gpu::Texture> texture;
    std::shared_ptr<oZImage> pixels;
    std::shared_ptr<oZImage> read() const;
  };

  static Shown shownPixelsOf(const KPLayer& layer);
  Pending start(const std::shared_ptr<KPLayer>& layer, bool liveFiltered) const;
  static Outcome writeAsShown(const KPLayer& layer, const Shown& shown, const std::filesystem::path& folder);
  static Outcome writeReloaded(const KPLayer& layer, const std::filesystem::path& colourFile,
                               const Shown& shown, const std::filesystem::path& folder);
  void finishOldest();
  bool finish(Pending& pending);

  std::filesystem::path folder_;
  AfterReload afterReload_;
  std::deque<Pending> inFlight_;
  bool failed_ = false;
};
