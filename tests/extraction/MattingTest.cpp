// Both matting methods against a picture whose alpha is known: two flat
// colours mixed by a linear ramp across the columns, an unknown band over the
// ramp. Then the cases each method must handle, and the wrapper's guarantees.

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cmath>
#include <vector>

#include "core/oZImage.h"
#include "extraction/SharedSamplingSolver.h"
#include "extraction/globalmatting.h"
#include "extraction/oZMattWrapper.h"

namespace {

constexpr int kWidth = 72;
constexpr int kHeight = 40;
constexpr int kRampStart = 28;
constexpr int kRampWidth = 16;
const cv::Vec3b kFront(210, 60, 40);
const cv::Vec3b kBack(30, 100, 190);

double truthAlpha(int x) {
  return std::clamp(double(x - kRampStart) / kRampWidth, 0.0, 1.0);
}

// Colours mixed by the ramp; alpha holds the trimap: known outside the ramp
// widened by `margin` columns, `unknown` over it.
oZImage knownAlphaPicture(int margin, uint8_t unknown = 128) {
  oZImage image(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = image.getPixelY(x, y);
      const double a = truthAlpha(x);
      for (int k = 0; k < 3; ++k)
        p[k] = static_cast<uint8_t>(std::lround(a * kFront[k] + (1 - a) * kBack[k]));
      p[3] = x < kRampStart - margin ? 0 : x >= kRampStart + kRampWidth + margin ? 255 : unknown;
    }
  }
  return image;
}

// Mean absolute error of the matte against the ramp, in alpha units (0..1).
double meanAlphaError(const oZImage& image) {
  double sum = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) sum += std::fabs(image.getPixelY(x, y)[3] / 255.0 - truthAlpha(x));
  }
  return sum / (kWidth * kHeight);
}

std::vector<uint8_t> channel(const oZImage& image, int c) {
  std::vector<uint8_t> out;
  for (int i = 0; i < image.width() * image.height(); ++i) out.push_back(image.pixelArray()[i * 4 + c]);
  return out;
}

int softCount(const oZImage& image) {
  int count = 0;
  for (uint8_t a : channel(image, 3)) count += a > 10 && a < 245;
  return count;
}

TEST(MattingTest, BothMethodsRecoverARampThroughTheWrapper) {
  struct Case {
    const char* name;
    int margin;
    uint8_t mask;  // the unknown level, or the hard mask's value over the band
    int blur;
    int algo;
    double tolerance;
  };
  // The two call forms of the automatic masks, the lasso's and the hair tool's.
  const Case cases[] = {
      {"two-level mask, blur 20, shared", 0, 0, 20, 0, 0.04},
      {"trimap, blur 5, global", 4, 128, 5, 1, 0.04},
      {"trimap, no blur, shared", 4, 128, 0, 0, 0.04},
      {"trimap, no blur, global", 4, 128, 0, 1, 0.03},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    oZImage image = knownAlphaPicture(c.margin, c.mask);
    if (c.mask == 0) {
      // A hard mask cutting the ramp at its middle.
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) image.getPixelY(x, y)[3] = x < kRampStart + kRampWidth / 2 ? 0 : 255;
      }
    }
    const std::vector<uint8_t> colours[3] = {channel(image, 0), channel(image, 1), channel(image, 2)};
    ASSERT_TRUE(oZMattWrapper::runMattingOnMaskedImageAfterBlurUsingAlgo(image, c.blur, c.algo));
    EXPECT_LT(meanAlphaError(image), c.tolerance);
    EXPECT_GT(softCount(image), kHeight * kRampWidth / 2) << "the matte is not soft";
    for (int k = 0; k < 3; ++k) EXPECT_EQ(channel(image, k), colours[k]) << "channel " << k;
  }
}

TEST(MattingTest, ATrimapWithoutUnknownPixelsComesBackUnchanged) {
  for (int algo : {0, 1}) {
    oZImage image = knownAlphaPicture(0);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) image.getPixelY(x, y)[3] = (x * 7 + y * 3) % 5 < 2 ? 0 : 255;
    }
    const std::vector<uint8_t> before = channel(image, 3);
    ASSERT_TRUE(oZMattWrapper::runMattingOnMaskedImageAfterBlurUsingAlgo(image, 0, algo));
    EXPECT_EQ(channel(image, 3), before) << "algo " << algo;
  }
}

TEST(MattingTest, FailuresLeaveTheAlphaAsItWas) {
  oZImage empty;
  EXPECT_FALSE(oZMattWrapper::runMattingOnMaskedImageSharedBlur(empty, 0));
  EXPECT_FALSE(oZMattWrapper::runMattingOnMaskedImageGlobalBlur(empty, 0));

  // Global sampling with unknown pixels and no known pixel at all.
  oZImage unknownOnly = knownAlphaPicture(100, 77);
  ASSERT_EQ(unknownOnly.getPixelY(0, 0)[3], 77);
  EXPECT_FALSE(oZMattWrapper::runMattingOnMaskedImageGlobalBlur(unknownOnly, 0));
  for (uint8_t a : channel(unknownOnly, 3)) ASSERT_EQ(a, 77);
}

cv::Mat toMat(const oZImage& image) {
  cv::Mat colour(image.height(), image.width(), CV_8UC3);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const uint8_t* p = image.getPixelY(x, y);
      colour.at<cv::Vec3b>(y, x) = cv::Vec3b(p[0], p[1], p[2]);
    }
  }
  return colour;
}

cv::Mat trimapOf(const oZImage& image, int channels) {
  cv::Mat trimap(image.height(), image.width(), CV_8UC(channels));
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      for (int k = 0; k < channels; ++k) trimap.ptr<uint8_t>(y)[x * channels + k] = image.getPixelY(x, y)[3];
    }
  }
  return trimap;
}

TEST(SharedSamplingTest, RefusesWhatItCannotRead) {
  const oZImage picture = knownAlphaPicture(4);
  const cv::Mat colour = toMat(picture);
  struct Case {
    const char* name;
    cv::Mat image;
    cv::Mat trimap;
    bool imageAccepted;
  };
  const Case cases[] = {
      {"empty image", cv::Mat(), trimapOf(picture, 3), false},
      {"four-channel image", cv::Mat(kHeight, kWidth, CV_8UC4, cv::Scalar::all(0)), trimapOf(picture, 3),
       false},
      {"empty trimap", colour, cv::Mat(), true},
      {"trimap of another size", colour, cv::Mat(kHeight - 1, kWidth, CV_8UC3, cv::Scalar::all(0)), true},
      {"trimap of one channel", colour, trimapOf(picture, 1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SharedSamplingSolver solver;
    EXPECT_EQ(solver.attachImage(c.image), c.imageAccepted);
    EXPECT_FALSE(solver.attachTrimap(c.trimap));
    EXPECT_TRUE(solver.computeMatte().empty());
  }
}

std::vector<int32_t> sharedMatte(const cv::Mat& colour, const cv::Mat& trimap) {
  SharedSamplingSolver solver;
  EXPECT_TRUE(solver.attachImage(colour));
  EXPECT_TRUE(solver.attachTrimap(trimap));
  const auto matte = solver.computeMatte();
  return {matte.begin(), matte.end()};
}

TEST(SharedSamplingTest, AnUnknownPixelTakesTheLabelOfACloseKnownPixelOfItsColour) {
  // Within 10 pixels and 5 levels of colour (squared 25) of a known pixel.
  struct Case {
    uint8_t rest;
    cv::Vec3b restColour;
    cv::Vec3b pColour;
    int expected;
  };
  const Case cases[] = {
      {0, kBack, cv::Vec3b(33, 101, 188), 0},
      {255, kFront, cv::Vec3b(207, 62, 41), 255},
      {255, kFront, cv::Vec3b(205, 62, 41), -1},  // 5.4 levels away: matted instead
  };
  for (const Case& c : cases) {
    cv::Mat colour(kHeight, kWidth, CV_8UC3, cv::Scalar(c.restColour[0], c.restColour[1], c.restColour[2]));
    cv::Mat trimap(kHeight, kWidth, CV_8UC3, cv::Scalar::all(c.rest));
    colour.at<cv::Vec3b>(kHeight / 2, kWidth / 2) = c.pColour;
    trimap.at<cv::Vec3b>(kHeight / 2, kWidth / 2) = cv::Vec3b::all(128);
    const int alpha = sharedMatte(colour, trimap)[size_t(kHeight / 2 * kWidth + kWidth / 2)];
    if (c.expected >= 0) {
      EXPECT_EQ(alpha, c.expected);
    } else {
      EXPECT_NE(alpha, c.rest) << "a pixel too far in colour took the label";
    }
  }
}

TEST(SharedSamplingTest, AGradedLevelIsItsOwnSample) {
  // Green background, red foreground, between them a blue unknown column whose
  // middle pixel p has a graded level. Blue lies off the green-red line, so
  // the matte of p (and through the refinement window, of the column) shows
  // which sample p took for itself.
  const cv::Vec3b red(210, 60, 40);
  const cv::Vec3b green(40, 200, 40);
  const cv::Vec3b blue(30, 100, 190);
  struct Case {
    uint8_t level;
    int low;
    int high;
  };
  const Case cases[] = {{30, 0, 10}, {128, 100, 155}, {220, 245, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.level));
    cv::Mat colour(kHeight, kWidth, CV_8UC3);
    cv::Mat trimap(kHeight, kWidth, CV_8UC3);
    const int column = kWidth / 2;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        colour.at<cv::Vec3b>(y, x) = x == column ? blue : x < column ? green : red;
        trimap.at<cv::Vec3b>(y, x) = cv::Vec3b::all(x == column ? 128 : x < column ? 0 : 255);
      }
    }
    trimap.at<cv::Vec3b>(kHeight / 2, column) = cv::Vec3b::all(c.level);
    const int alpha = sharedMatte(colour, trimap)[size_t(kHeight / 2 * kWidth + column)];
    EXPECT_GE(alpha, c.low);
    EXPECT_LE(alpha, c.high);
  }
}

TEST(SharedSamplingTest, TheMatteDoesNotDependOnTheThreads) {
  oZImage picture = knownAlphaPicture(6);
  // Texture, so that the pairs differ from pixel to pixel.
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) picture.getPixelY(x, y)[1] ^= static_cast<uint8_t>((x * 13 + y * 7) % 9);
  }
  const cv::Mat colour = toMat(picture);
  const cv::Mat trimap = trimapOf(picture, 3);
  const int threads = cv::getNumThreads();
  cv::setNumThreads(1);
  const std::vector<int32_t> single = sharedMatte(colour, trimap);
  cv::setNumThreads(std::max(threads, 4));
  EXPECT_EQ(sharedMatte(colour, trimap), single);
  cv::setNumThreads(threads);
}

TEST(GlobalMattingTest, ArgumentErrors) {
  const cv::Mat image(8, 8, CV_8UC3, cv::Scalar::all(9));
  const cv::Mat trimap(8, 8, CV_8UC1, cv::Scalar::all(128));
  struct Case {
    cv::Mat image;
    cv::Mat trimap;
    const char* message;
  };
  const Case cases[] = {
      {cv::Mat(), trimap, "image is empty"},
      {cv::Mat(8, 8, CV_8UC4, cv::Scalar::all(0)), trimap, "image mush have CV_8UC3 type"},
      {image, cv::Mat(), "trimap is empty"},
      {image, cv::Mat(8, 8, CV_8UC3, cv::Scalar::all(0)), "trimap mush have CV_8UC1 type"},
      {image, cv::Mat(8, 9, CV_8UC1, cv::Scalar::all(0)), "image and trimap mush have same size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    cv::Mat foreground;
    cv::Mat alpha;
    try {
      globalMatting(c.image, c.trimap, foreground, alpha);
      ADD_FAILURE() << "no error";
    } catch (const cv::Exception& error) {
      EXPECT_EQ(error.code, cv::Error::StsBadArg);
      EXPECT_EQ(error.err, c.message);
      EXPECT_EQ(error.func, "globalMatting");
    }
    EXPECT_TRUE(alpha.empty());
  }
}

TEST(GlobalMattingTest, OneSidedSamplesGiveThatSidesAlpha) {
  // A subject filling the picture: no background, so the band is foreground.
  struct Case {
    uint8_t known;
    uint8_t expected;
  };
  for (const Case c : {Case{255, 255}, Case{0, 0}}) {
    const cv::Mat image(20, 20, CV_8UC3, cv::Scalar(10, 200, 30));
    cv::Mat trimap(20, 20, CV_8UC1, cv::Scalar::all(c.known));
    trimap(cv::Rect(5, 5, 6, 6)).setTo(128);
    cv::Mat foreground;
    cv::Mat alpha;
    cv::Mat confidence;
    globalMatting(image, trimap, foreground, alpha, &confidence, 3);
    EXPECT_EQ(alpha.at<uint8_t>(7, 7), c.expected);
    EXPECT_EQ(alpha.at<uint8_t>(0, 0), c.known);
    EXPECT_EQ(confidence.at<uint8_t>(7, 7), 0);
    EXPECT_EQ(confidence.at<uint8_t>(0, 0), 255);
  }
}

TEST(GlobalMattingTest, ASeedRepeatsTheMatte) {
  const oZImage picture = knownAlphaPicture(4);
  const cv::Mat colour = toMat(picture);
  const cv::Mat trimap = trimapOf(picture, 1);
  cv::Mat foreground[2];
  cv::Mat alpha[2];
  cv::Mat confidence[2];
  for (int i = 0; i < 2; ++i) globalMatting(colour, trimap, foreground[i], alpha[i], &confidence[i], 11);
  EXPECT_EQ(cv::norm(alpha[0], alpha[1], cv::NORM_INF), 0);
  EXPECT_EQ(cv::norm(confidence[0], confidence[1], cv::NORM_INF), 0);
  EXPECT_NEAR(alpha[0].at<uint8_t>(kHeight / 2, kRampStart + kRampWidth / 2), 127, 4);
}

}  // namespace
