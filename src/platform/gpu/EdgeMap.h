#pragma once

#include <memory>
#include <string>

#include "platform/gpu/Forward.h"

namespace plat::gpu {

// A two-valued edge map by the Canny method: a Gaussian blur, the 3 x 3
// Sobel gradient of the blurred intensity (its magnitude and one of four
// directions), non-maximum suppression along that direction with a double
// threshold (strong and weak pixels), and one hysteresis step that keeps a
// weak pixel only next to a strong one. Neighbours beyond the edges repeat
// the edge pixel; every stage's result is kept at 8 bits a channel.
//
// Five passes over the image: the blur's two, then the gradient, the
// suppression and the hysteresis on its grouped rows (four rows to a
// fragment, each reading its neighbours once for all four, and keeping the
// four rows' results in the channels of one pixel); the hysteresis stores
// its four rows straight into the destination, or, for a destination
// without ShaderWrite usage, into an image of its own copied into it.
// Encoded on the caller's command buffer, never committed.
class EdgeMap {
 public:
  // Thresholds on the gradient magnitude, in units of full scale.
  // `stepsSource` is the GLSL every stage shares with the app's own edge
  // passes: the constants kEdgeLumaWeights, kMagnitudeScale (magnitudes are
  // stored divided by it), kStrong and kWeak (the suppression's two marks);
  // vec4 edgeGradient(topLeft, top, topRight, left, right, bottomLeft,
  // bottom, bottomRight), the stored Sobel magnitude and direction sector;
  // ivec2 edgeDirection(gradient); float edgeMark(magnitude, before, after,
  // lowerThreshold, upperThreshold), the suppression's mark; and
  // bool edgeKept(centre, strongestNeighbour), the hysteresis.
  EdgeMap(const std::shared_ptr<Device>& device, float sigma, float lowerThreshold, float upperThreshold,
          const std::string& stepsSource);
  ~EdgeMap();
  EdgeMap(const EdgeMap&) = delete;
  EdgeMap& operator=(const EdgeMap&) = delete;

  // The map of `source` (RGBA8) into `destination` of the same size: the
  // channels in `writtenChannels` (1 red, 2 green, 4 blue, 8 alpha) get 1.0
  // on an edge and 0 elsewhere (alpha 1.0 throughout), the others the
  // blurred source. Source and destination may be one image. False (and a
  // log line), encoding nothing, for a missing image or differing sizes.
  bool encode(const std::shared_ptr<CommandBuffer>& commandBuffer, const std::shared_ptr<Texture>& source,
              const std::shared_ptr<Texture>& destination, int writtenChannels);

  // What the GPU work needs, shared with the encoded work.
  struct Stages;

 private:
  std::shared_ptr<Stages> stages_;
};

}  // namespace plat::gpu
