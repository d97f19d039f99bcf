#pragma once

// A camera JPEG as phones write them: stored sideways with orientation 6 and
// a GPS position, so that a test can follow the turn and the metadata from
// the library to an exported file.

#include <filesystem>

#include "platform/foundation/Value.h"
#include "platform/imageio/ImageDestination.h"

namespace testsupport {

inline constexpr uint8_t kTurnedPhotoRed[3] = {230, 30, 30};
inline constexpr uint8_t kTurnedPhotoBlue[3] = {30, 40, 220};
inline constexpr double kTurnedPhotoLatitude = 45.75;

// 60 by 40 as stored, red on the left and blue on the right; orientation 6
// turns it upright to 40 by 60, red on top. False when it cannot be written.
inline bool writeTurnedPhoto(const std::filesystem::path& file) {
  plat::graphics::Image stored(60, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      const uint8_t* c = x < 30 ? kTurnedPhotoRed : kTurnedPhotoBlue;
      stored.setPixelAt(x, y, {c[0], c[1], c[2], 255});
    }
  auto destination = plat::imageio::ImageDestination::create(plat::imageio::kTypeJpeg, 1.0);
  if (!destination) return false;
  using plat::Value;
  destination->addImage(stored,
                        Value::dictionary({{"Orientation", 6},
                                           {"{GPS}", Value::dictionary({{"Latitude", kTurnedPhotoLatitude},
                                                                        {"LatitudeRef", "N"},
                                                                        {"Longitude", 4.85},
                                                                        {"LongitudeRef", "E"}})}}));
  return destination->finalizeToFile(file);
}

}  // namespace testsupport
