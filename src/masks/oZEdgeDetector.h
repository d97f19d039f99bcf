#pragma once

// Writes the edge strength of an image (neighbours one texel apart, shaped by
// a power of 0.7) into a target, where the smart brush reads it as its edge
// map. One full-target draw, committed without waiting; the next run waits
// for the previous one.

#include <memory>

class KPMetalImage;
class oZSelectionQuadPass;

class oZEdgeDetector {
 public:
  static constexpr float kShaping = 0.7f;

  oZEdgeDetector();
  ~oZEdgeDetector();

  void detectEdgesOfImageOnTarget(const std::shared_ptr<KPMetalImage>& source,
                                  const std::shared_ptr<KPMetalImage>& target);

 private:
  std::unique_ptr<oZSelectionQuadPass> pass_;
};
