#pragma once

// A colour tool's small lookup image on the GPU: one texture made at the
// first upload and refilled in place only when the image's bytes differ from
// those last uploaded. The refill is ordered with the committed GPU work, as
// the tools' uniform blocks are, so a pass is encoded at most once per
// command buffer.

#include <cstdint>
#include <memory>
#include <vector>

class KPMetalImage;
class oZImage;

class KPLookupTexture {
 public:
  // The texture holding `table`'s pixels (null when none can be made).
  const std::shared_ptr<KPMetalImage>& texture(const oZImage& table);
  // How often pixels have been uploaded (a test's counting hook).
  int uploads() const { return uploads_; }

 private:
  std::shared_ptr<KPMetalImage> image_;
  std::vector<uint8_t> uploaded_;
  int uploads_ = 0;
};
