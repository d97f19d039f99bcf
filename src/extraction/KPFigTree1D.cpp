/*
 * Learns how common each colour is in a picture and scores single pixels against that.
 * setupWithSamples() fills one table of 256 densities per channel, and the likelihood methods then
 * only read these tables, so it has to run first. feature() and differenceIndex() must describe
 * the same scale, since one places the samples and the other finds the table entry.
 */
#include "extraction/KPFigTree1D.h"

#include <opencv2/core.hpp>

#include <chrono>
#include <cmath>
#include <vector>

#include "extraction/oZFigTreeKDE1DCircle.h"

KPFigTree1D::KPFigTree1D(std::optional<uint32_t> seed)
    : random_(
          seed.value_or(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()))) {
  // The factor is 1/255, so entry i stands for byte i and the plain channels can use the byte
  // itself as table index.
  for (int i = 0; i < 256; ++i) mTargets[size_t(i)] = float(i) * 0.003921569f;
}

float KPFigTree1D::feature(const uint8_t* pixel, int channel) {
  const double b0 = pixel[0];
  const double b1 = pixel[1];
  const double b2 = pixel[2];
  switch (channel) {
    case 0:
      return float(b0 / 255);
    case 1:
      return float(b1 / 255);
    case 2:
      return float(b2 / 255);
    case 3:
      // Maps a difference of -255..255 to 0..1, with equal channels at 0.5.
      return float(((b0 - b1) / 255 + 1) * 0.5);
    case 4:
      return float(((b1 - b2) / 255 + 1) * 0.5);
    default:
      return float(((b2 - b0) / 255 + 1) * 0.5);
  }
}

int KPFigTree1D::differenceIndex(int a, int b) {
  // The same mapping in table steps: -255 gives 0, 255 gives 255, and equal channels give 127.5,
  // which lround takes up to 128.
  return static_cast<int>(std::lround((a - b + 255) * 0.5));
}

void KPFigTree1D::setupWithSamples(const cv::Mat& picture) {
  for (int c = 0; c < 6; ++c)
    computeProbabilitiesProbabilitiesForChannel(picture, mProbabilities[size_t(c)].data(), c);
}

void KPFigTree1D::computeProbabilitiesProbabilitiesForChannel(const cv::Mat& picture, float* destination,
                                                              int channel) {
  std::vector<float> samples;
  if (picture.type() == CV_8UC3) {
    for (int r = 0; r < picture.rows; ++r) {
      const uint8_t* row = picture.ptr<uint8_t>(r);
      for (int c = 0; c < picture.cols; ++c) {
        // Keeps the remainders 61 to 99. Each channel draws its own selection, and the density
        // call shares the generator, so a fixed seed repeats a result only with the same sequence
        // of calls.
        if ((random_() >> 1) % 100 > 60) samples.push_back(feature(row + c * 3, channel));
      }
    }
  }
  oZFigTreeKDE1DCircle::density(samples, mTargets.data(), destination, random_);
}

float KPFigTree1D::likelihood(const uint8_t* p) const {
  // A zero in one table makes the whole product zero, however likely the other five features are.
  return mProbabilities[0][p[0]] * mProbabilities[1][p[1]] * mProbabilities[2][p[2]] *
         mProbabilities[3][size_t(differenceIndex(p[0], p[1]))] *
         mProbabilities[4][size_t(differenceIndex(p[1], p[2]))] *
         mProbabilities[5][size_t(differenceIndex(p[2], p[0]))];
}

void KPFigTree1D::computeLikelyhooldsForP2P3Likelyhoods(const uint8_t* p1, const uint8_t* p2,
                                                        const uint8_t* p3, float* likelyhoods) const {
  likelyhoods[0] = likelihood(p1);
  likelyhoods[1] = likelihood(p2);
  likelyhoods[2] = likelihood(p3);
}
