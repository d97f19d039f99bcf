#pragma once

// Alpha matting by global sampling: every unknown pixel searches the best pair
// of one foreground and one background sample from global sets (the known
// pixels bordering the unknown region plus random known pixels), sorted by
// intensity and searched by propagation and random search over ten rounds.
//
// What it promises: argument errors raise cv::Exception with the bad-argument
// code in "globalMatting" before anything is computed; unknown pixels with
// samples on one side only take that side's alpha (confidence 0), and with
// samples on neither side the call raises an error. The random draws come
// from generators the call owns: seeded from the clock, or from `seed` so that
// a run can be repeated.
// What it leaves to callers: an 8-bit 3-channel image and an 8-bit one-channel
// trimap of levels 0, 128 and 255 (other levels leave the outputs at zero).

#include <cstdint>
#include <optional>

namespace cv {
class Mat;
}

// Outputs are (re)created at the image's size: foreground 8UC3, alpha 8UC1 and,
// when given, confidence 8UC1.
void globalMatting(const cv::Mat& image, const cv::Mat& trimap, cv::Mat& foreground, cv::Mat& alpha,
                   cv::Mat* confidence = nullptr, std::optional<uint64_t> seed = std::nullopt);
