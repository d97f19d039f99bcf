#pragma once

// The gradient panel's Blend thumbnails: the current gradient over a copy
// of the layer fitted into kIconSide pixels, once per blend mode, rendered on
// the editor's background queue with a private gradient pass (radial or
// linear as the store says) and handed to the main queue by mode.
//
// Each createIcons starts a new generation: the list is emptied at once, and
// a run that a later opening overtook stops and its pictures are dropped, so
// a thumbnail never lands under the wrong opening. The pass and the target
// are made once and kept between openings. Other panels' blend strips
// derive and name their own pass and dictionaries.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/Value.h"

class KPFilterProjector;
class KPMetalImage;
class oZImage;

class KPGradientBlendIcons : public std::enable_shared_from_this<KPGradientBlendIcons> {
 public:
  static constexpr int kIconSide = 128;
  static constexpr int kModeCount = 18;
  using IconReady = std::function<void(int mode, const std::shared_ptr<oZImage>& icon)>;

  KPGradientBlendIcons();
  virtual ~KPGradientBlendIcons();
  KPGradientBlendIcons(const KPGradientBlendIcons&) = delete;
  KPGradientBlendIcons& operator=(const KPGradientBlendIcons&) = delete;

  // Hold it in a shared pointer: the background work holds it weakly.
  // Renders the thumbnails of `layerImage`; `ready` runs on the main queue
  // for each one of this generation.
  void createIcons(const std::shared_ptr<KPMetalImage>& layerImage, IconReady ready);
  // Thumbnails of the current generation so far, by mode.
  int numValidIcons() const;
  std::shared_ptr<oZImage> iconAt(int mode) const;
  uint64_t generation() const { return generation_.load(); }

 protected:
  // The private pass, made on the background queue at the first run.
  virtual std::shared_ptr<KPFilterProjector> makeFilter() const;
  // The dictionary that makes the pass draw `mode`.
  virtual plat::Value::Dictionary paramsForMode(int mode) const;
  // How many thumbnails a generation renders.
  virtual int iconCount() const { return kModeCount; }

 private:
  struct Job;
  void run(const Job& job);
  bool isStale(const Job& job) const;

  std::atomic<uint64_t> generation_{0};
  mutable std::mutex lock_;
  std::vector<std::shared_ptr<oZImage>> mIconImages;
  // Used only on the background queue.
  std::shared_ptr<KPFilterProjector> mFilter;
  std::shared_ptr<KPMetalImage> mIconTarget;
};
