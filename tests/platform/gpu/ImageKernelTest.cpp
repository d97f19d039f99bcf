#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "ImageKernelTestSupport.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/FragmentPass.h"
#include "platform/gpu/GaussianBlur.h"
#include "platform/gpu/GpuWorker.h"
#include "platform/gpu/Morphology.h"
#include "platform/gpu/ShapeMorphology.h"

using namespace plat::gpu;

namespace {

class ImageKernelTest : public gputest::KernelTest {
 protected:
  cv::Mat run(const std::function<bool(const std::shared_ptr<CommandBuffer>&, const std::shared_ptr<Texture>&,
                                       const std::shared_ptr<Texture>&)>& encode,
              const cv::Mat& input, PixelFormat format = PixelFormat::RGBA8Unorm) {
    auto source = gputest::uploadMat(*this, input, format);
    auto destination = makeTexture(uint32_t(input.cols), uint32_t(input.rows), format);
    auto commandBuffer = queue_->commandBuffer();
    EXPECT_TRUE(encode(commandBuffer, source, destination));
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
    return gputest::downloadMat(*destination, input.type());
  }
};

}  // namespace

// Tolerance: 2 levels of 8 bits (large sigmas blur a reduced image).
TEST_F(ImageKernelTest, GaussianBlurMatchesOpenCvWithReplicatedEdges) {
  const cv::Mat small = gputest::testPicture(45, 31, 1);
  const cv::Mat large = gputest::testPicture(190, 130, 11);
  struct Case {
    const cv::Mat& picture;
    float sigma;
  };
  // Small and large sigmas, images smaller and larger than the kernel, and
  // both sides of each change of reduction (at sigma 7, 14 and 28).
  const Case cases[] = {{small, 0.0f},  {small, 0.8f},  {small, 2.5f},  {small, 7.0f},
                        {small, 30.0f}, {large, 1.0f},  {large, 4.0f},  {large, 6.9f},
                        {large, 7.0f},  {large, 9.0f},  {large, 13.9f}, {large, 14.0f},
                        {large, 20.0f}, {large, 27.9f}, {large, 28.0f}, {large, 40.0f}};
  for (const auto& [picture, sigma] : cases) {
    GaussianBlur blur(device_, sigma);
    const cv::Mat ours = run([&](auto& cb, auto& s, auto& d) { return blur.encode(cb, s, d); }, picture);
    // OpenCV's 8-bit path rounds its weights to 1/256; its float path is the reference.
    cv::Mat reference = picture.clone();
    if (sigma > 0) {
      cv::Mat floats, blurred;
      picture.convertTo(floats, CV_32FC4);
      const int size = int(std::lround(sigma * 6 + 1)) | 1;
      cv::GaussianBlur(floats, blurred, cv::Size(size, size), sigma, sigma, cv::BORDER_REPLICATE);
      blurred.convertTo(reference, CV_8UC4);
    }
    EXPECT_LE(gputest::maxDifference(ours, reference), 2.0) << "sigma " << sigma;
  }
}

// A blur kept and given new sigmas, across the changes of reduction and back,
// gives the pixels of a blur made for each.
TEST_F(ImageKernelTest, AKeptBlurGivenANewSigmaBlursAsOneMadeForIt) {
  const cv::Mat picture = gputest::testPicture(190, 130, 7);
  GaussianBlur kept(device_, 1.0f);
  for (const float sigma : {1.0f, 9.0f, 30.0f, 4.0f, 4.0f}) {
    SCOPED_TRACE(sigma);
    kept.setSigma(sigma);
    EXPECT_EQ(kept.sigma(), sigma);
    GaussianBlur fresh(device_, sigma);
    const cv::Mat ours = run([&](auto& cb, auto& s, auto& d) { return kept.encode(cb, s, d); }, picture);
    const cv::Mat want = run([&](auto& cb, auto& s, auto& d) { return fresh.encode(cb, s, d); }, picture);
    EXPECT_EQ(gputest::maxDifference(ours, want), 0.0);
    EXPECT_GT(gputest::maxDifference(ours, picture), 0.0);
  }
}

// Blurs encoded together, those of one reduction factor sharing a reduced
// copy, give each blur's own pixels; one refused destination refuses all.
TEST_F(ImageKernelTest, BlursEncodedTogetherGiveEachBlursOwnPixels) {
  const cv::Mat picture = gputest::testPicture(190, 130, 5);
  const std::vector<std::vector<float>> sets = {
      {3.75f, 7.5f, 11.25f, 15.0f}, {9.0f, 13.0f, 30.0f, 40.0f, 2.0f}, {7.0f, 7.0f}, {20.0f}};
  for (const auto& sigmas : sets) {
    SCOPED_TRACE(::testing::PrintToString(sigmas));
    std::vector<std::unique_ptr<GaussianBlur>> blurs;
    std::vector<GaussianBlur::Target> targets;
    auto source = gputest::uploadMat(*this, picture, PixelFormat::RGBA8Unorm);
    for (const float sigma : sigmas) {
      blurs.push_back(std::make_unique<GaussianBlur>(device_, sigma));
      targets.push_back({blurs.back().get(), makeTexture(uint32_t(picture.cols), uint32_t(picture.rows))});
    }
    auto commandBuffer = queue_->commandBuffer();
    ASSERT_TRUE(GaussianBlur::encodeEach(commandBuffer, source, targets));
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
    for (size_t k = 0; k < sigmas.size(); ++k) {
      const cv::Mat together = gputest::downloadMat(*targets[k].destination, picture.type());
      const cv::Mat alone =
          run([&](auto& cb, auto& s, auto& d) { return blurs[k]->encode(cb, s, d); }, picture);
      EXPECT_LE(gputest::maxDifference(together, alone), 1.0) << "sigma " << sigmas[k];
      EXPECT_GT(gputest::maxDifference(together, picture), 0.0) << "sigma " << sigmas[k];
    }
  }
  GaussianBlur blur(device_, 9.0f);
  auto source = makeTexture(8, 8);
  auto commandBuffer = queue_->commandBuffer();
  EXPECT_FALSE(GaussianBlur::encodeEach(commandBuffer, source,
                                        {{&blur, makeTexture(8, 8)}, {&blur, makeTexture(8, 9)}}));
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
  EXPECT_EQ(reports_.validationCodes(), (std::vector{ValidationCode::TextureSizeMismatch}));
  reports_.clear();
}

TEST_F(ImageKernelTest, GaussianBlurOfFloatImagesAndHugeSigmas) {
  cv::Mat picture;
  gputest::testPicture(40, 24, 2).convertTo(picture, CV_32FC4, 1.0 / 255.0);
  for (float sigma : {3.0f, 120.0f}) {
    GaussianBlur blur(device_, sigma);
    const cv::Mat ours = run([&](auto& cb, auto& s, auto& d) { return blur.encode(cb, s, d); }, picture,
                             PixelFormat::RGBA32Float);
    cv::Mat reference;
    const int size = int(std::lround(sigma * 6 + 1)) | 1;
    cv::GaussianBlur(picture, reference, cv::Size(size, size), sigma, sigma, cv::BORDER_REPLICATE);
    EXPECT_LE(gputest::maxDifference(ours, reference), 1e-3) << "sigma " << sigma;
  }
  EXPECT_EQ(GaussianBlur(device_, 500.0f).sigma(), GaussianBlur::kMaxSigma);
}

TEST_F(ImageKernelTest, DilationAndErosionMatchOpenCvForSquaresAndShapes) {
  const cv::Mat picture = gputest::testPicture(150, 40, 3);
  struct Case {
    int shape;
    int side;
  };
  const Case cases[] = {{cv::MORPH_RECT, 1},    {cv::MORPH_RECT, 3},  {cv::MORPH_RECT, 83},
                        {cv::MORPH_ELLIPSE, 5}, {cv::MORPH_CROSS, 9}, {cv::MORPH_ELLIPSE, 83}};
  for (const auto& c : cases) {
    const cv::Mat element = cv::getStructuringElement(c.shape, cv::Size(c.side, c.side));
    std::vector<float> probe;
    for (int y = 0; y < c.side; ++y) {
      for (int x = 0; x < c.side; ++x) probe.push_back(element.at<uint8_t>(y, x) ? 0.0f : 1.0f);
    }
    for (auto operation : {Morphology::Operation::Dilate, Morphology::Operation::Erode}) {
      auto kernel = Morphology::create(device_, operation, uint32_t(c.side), uint32_t(c.side), probe);
      ASSERT_TRUE(kernel);
      const cv::Mat ours = run([&](auto& cb, auto& s, auto& d) { return kernel->encode(cb, s, d); }, picture);
      cv::Mat reference;
      if (operation == Morphology::Operation::Dilate) {
        cv::dilate(picture, reference, element);
      } else {
        cv::erode(picture, reference, element);
      }
      EXPECT_EQ(gputest::maxDifference(ours, reference), 0.0)
          << "shape " << c.shape << " side " << c.side
          << (operation == Morphology::Operation::Erode ? " erode" : "");
    }
  }
}

namespace {

// Probe values of a structuring element: 0 where it is set.
std::vector<float> probeOf(const cv::Mat& element) {
  std::vector<float> probe;
  for (int y = 0; y < element.rows; ++y) {
    for (int x = 0; x < element.cols; ++x) probe.push_back(element.at<uint8_t>(y, x) ? 0.0f : 1.0f);
  }
  return probe;
}

// A disc with a hole: rows of two runs, none holding the centre.
cv::Mat ring(int side) {
  cv::Mat element = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(side, side));
  cv::circle(element, cv::Point(side / 2, side / 2), side / 4, cv::Scalar(0), cv::FILLED);
  return element;
}

// A square without its centre: windows that leave out the output pixel must
// skip pixels beyond the border rather than repeat the edge.
cv::Mat hollow(int side) {
  cv::Mat element = cv::Mat::ones(side, side, CV_8U);
  element.at<uint8_t>(side / 2, side / 2) = 0;
  return element;
}

// Scattered pixels: far too many pieces to read one by one in the program.
cv::Mat checkerboard(int side) {
  cv::Mat element(side, side, CV_8U);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) element.at<uint8_t>(y, x) = (x + y) % 2 ? 0 : 1;
  }
  return element;
}

}  // namespace

// Flat kernels of every kind against OpenCV: each axis alone, mixed short and
// long sides, kernels larger than the image, shapes wider than tall, and float
// images with values outside 0...1 (the neutral value must never show). Both
// sides of each change of method: rectangles with both sides from 3 to 15 by
// passes of four outputs per fragment; other windows of up to 15 pixels in
// one pass; other rectangles by whole-window line passes up to 5 pixels long,
// running extremes beyond; discs up to 25 (8 kinds of row) by rows, larger
// ones by squares.
TEST_F(ImageKernelTest, FlatKernelsOfAnySizeMatchOpenCvAtTheBorders) {
  cv::Mat floats;
  gputest::testPicture(37, 23, 5).convertTo(floats, CV_32FC4, 5.0 / 255.0, -2.0);
  const cv::Mat wide = gputest::testPicture(150, 40, 6);
  const cv::Mat tiny = gputest::testPicture(10, 7, 7);
  struct Case {
    cv::Mat element;
    const cv::Mat& picture;
    PixelFormat format;
  };
  const auto rect = [](int w, int h) { return cv::getStructuringElement(cv::MORPH_RECT, cv::Size(w, h)); };
  const auto disc = [](int w, int h) { return cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(w, h)); };
  const Case cases[] = {
      {rect(83, 3), wide, PixelFormat::RGBA8Unorm},    {rect(3, 83), wide, PixelFormat::RGBA8Unorm},
      {rect(7, 1), wide, PixelFormat::RGBA8Unorm},     {rect(1, 9), wide, PixelFormat::RGBA8Unorm},
      {rect(21, 35), tiny, PixelFormat::RGBA8Unorm},   {disc(31, 11), wide, PixelFormat::RGBA8Unorm},
      {disc(45, 45), tiny, PixelFormat::RGBA8Unorm},   {ring(15), wide, PixelFormat::RGBA8Unorm},
      {rect(9, 13), floats, PixelFormat::RGBA32Float}, {disc(21, 21), floats, PixelFormat::RGBA32Float},
      {ring(11), floats, PixelFormat::RGBA32Float},    {checkerboard(41), wide, PixelFormat::RGBA8Unorm},
      {rect(15, 1), wide, PixelFormat::RGBA8Unorm},    {rect(17, 1), wide, PixelFormat::RGBA8Unorm},
      {rect(15, 3), wide, PixelFormat::RGBA8Unorm},    {rect(17, 3), wide, PixelFormat::RGBA8Unorm},
      {rect(3, 5), tiny, PixelFormat::RGBA8Unorm},     {hollow(3), wide, PixelFormat::RGBA8Unorm},
      {hollow(3), floats, PixelFormat::RGBA32Float},   {disc(5, 3), floats, PixelFormat::RGBA32Float},
      {disc(25, 25), wide, PixelFormat::RGBA8Unorm},   {disc(27, 27), wide, PixelFormat::RGBA8Unorm},
      {rect(5, 5), wide, PixelFormat::RGBA8Unorm},     {rect(7, 3), wide, PixelFormat::RGBA8Unorm},
      {rect(7, 7), floats, PixelFormat::RGBA32Float},
  };
  for (const auto& [element, picture, format] : cases) {
    for (auto operation : {Morphology::Operation::Dilate, Morphology::Operation::Erode}) {
      auto kernel = Morphology::create(device_, operation, uint32_t(element.cols), uint32_t(element.rows),
                                       probeOf(element));
      ASSERT_TRUE(kernel);
      const cv::Mat ours =
          run([&](auto& cb, auto& s, auto& d) { return kernel->encode(cb, s, d); }, picture, format);
      cv::Mat reference;
      if (operation == Morphology::Operation::Dilate) {
        cv::dilate(picture, reference, element);
      } else {
        cv::erode(picture, reference, element);
      }
      EXPECT_EQ(gputest::maxDifference(ours, reference), 0.0)
          << "kernel " << element.cols << "x" << element.rows << " on " << picture.cols << "x" << picture.rows
          << (operation == Morphology::Operation::Erode ? " erode" : " dilate");
    }
  }
}

TEST_F(ImageKernelTest, NonBinaryProbesSubtractFromTheWindowAndRectangularKernelsWork) {
  const cv::Mat picture = gputest::testPicture(20, 16, 4);
  // A 3x5 probe (3 wide, 5 high) with graded values.
  const std::vector<float> probe = {0.5f, 0.2f, 1.0f, 0.0f, 0.1f, 0.3f, 0.0f, 0.0f,
                                    0.0f, 0.7f, 0.0f, 0.4f, 1.0f, 0.2f, 0.0f};
  auto kernel = Morphology::create(device_, Morphology::Operation::Dilate, 3, 5, probe);
  ASSERT_TRUE(kernel);
  const cv::Mat ours = run([&](auto& cb, auto& s, auto& d) { return kernel->encode(cb, s, d); }, picture);
  cv::Mat reference(picture.size(), CV_8UC4);
  for (int y = 0; y < picture.rows; ++y) {
    for (int x = 0; x < picture.cols; ++x) {
      for (int c = 0; c < 4; ++c) {
        float best = -1e9f;
        for (int j = 0; j < 5; ++j) {
          for (int i = 0; i < 3; ++i) {
            const int px = x + i - 1, py = y + j - 2;
            if (px < 0 || py < 0 || px >= picture.cols || py >= picture.rows) continue;
            best = std::max(best, picture.at<cv::Vec4b>(py, px)[c] / 255.0f - probe[size_t(j * 3 + i)]);
          }
        }
        reference.at<cv::Vec4b>(y, x)[c] = cv::saturate_cast<uint8_t>(std::max(best, 0.0f) * 255.0f);
      }
    }
  }
  EXPECT_LE(gputest::maxDifference(ours, reference), 1.0);

  EXPECT_FALSE(Morphology::create(device_, Morphology::Operation::Dilate, 4, 3, std::vector<float>(12)));
  EXPECT_FALSE(
      Morphology::create(device_, Morphology::Operation::Dilate, 85, 85, std::vector<float>(85 * 85)));
  EXPECT_FALSE(Morphology::create(device_, Morphology::Operation::Erode, 3, 3, std::vector<float>(8)));
}

TEST_F(ImageKernelTest, KernelsRefuseUnwritableOrMismatchedDestinations) {
  GaussianBlur blur(device_, 2.0f);
  auto source = makeTexture(8, 8);
  auto commandBuffer = queue_->commandBuffer();
  EXPECT_FALSE(blur.encode(commandBuffer, source, makeTexture(8, 8, PixelFormat::RGBA8Unorm, 5)));
  EXPECT_FALSE(blur.encode(commandBuffer, source, makeTexture(8, 9)));
  EXPECT_FALSE(blur.encode(commandBuffer, source, source));
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
  EXPECT_EQ(reports_.validationCodes(),
            (std::vector{ValidationCode::MissingTextureUsage, ValidationCode::TextureSizeMismatch,
                         ValidationCode::AliasedTextures}));
  reports_.clear();
}

// A pass made again with the same source, after the first is gone, takes
// the program already built; another source gets a program of its own.
TEST_F(ImageKernelTest, PassesOfOneSourceShareTheirProgram) {
  const std::string copy = R"(layout(binding = 0) uniform sampler2D source;
void main() { result = texelFetch(source, ivec2(gl_FragCoord.xy), 0); }
)";
  const auto worker = device_->worker();
  const auto programOf = [&](const std::string& source) {
    FragmentPass pass(worker, "copy", source);
    unsigned name = 0;
    worker->runSync([&] { name = pass.program(); });
    return name;
  };
  const unsigned first = programOf(copy);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(programOf(copy), first);
  EXPECT_NE(programOf(copy + "// another source\n"), first);
}

// A kernel whose program does not build draws nothing at every use, and
// every use says so through validation, not only the first.
TEST_F(ImageKernelTest, AKernelThatDoesNotBuildIsReportedAtEveryUse) {
  const auto worker = device_->worker();
  FragmentPass pass(worker, "broken", "void main() { result = missing; }\n");
  worker->runSync([&] {
    EXPECT_EQ(pass.program(), 0u);
    EXPECT_EQ(pass.program(), 0u);
    EXPECT_EQ(pass.program(), 0u);
  });
  EXPECT_EQ(reports_.takeValidation(ValidationCode::PipelineBuildFailed), 1);
  EXPECT_EQ(reports_.takeValidation(ValidationCode::PipelineUnavailable), 2);
}

// Several shapes through one shared table, each against OpenCV: a disc
// larger than the image's height, a ring (rows of two runs), a disc without
// its upper right quarter (not symmetric), scattered pixels, a shape wider
// than tall and a single pixel, so the table's padding and each shape's
// shift are exercised; dilated and eroded.
TEST_F(ImageKernelTest, ShapeMorphologyMatchesOpenCvForEachShape) {
  const cv::Mat picture = gputest::testPicture(120, 50, 5);
  cv::Mat notched = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(21, 21));
  notched(cv::Rect(11, 0, 10, 10)).setTo(0);
  const std::vector<cv::Mat> elements = {cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(83, 83)),
                                         ring(49),
                                         notched,
                                         checkerboard(9),
                                         cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(31, 7)),
                                         cv::Mat::ones(1, 1, CV_8U)};
  std::vector<ShapeMorphology::Shape> shapes;
  for (const cv::Mat& element : elements)
    shapes.push_back({uint32_t(element.cols), uint32_t(element.rows), probeOf(element)});
  const auto source = gputest::uploadMat(*this, picture, PixelFormat::RGBA8Unorm);
  for (const bool erode : {false, true}) {
    SCOPED_TRACE(erode ? "erode" : "dilate");
    const auto kernels = ShapeMorphology::create(device_, erode, shapes);
    ASSERT_TRUE(kernels);
    std::vector<std::shared_ptr<Texture>> outputs;
    for (size_t k = 0; k < shapes.size(); ++k)
      outputs.push_back(makeTexture(uint32_t(picture.cols), uint32_t(picture.rows)));
    auto commandBuffer = queue_->commandBuffer();
    ASSERT_TRUE(kernels->encode(commandBuffer, source, outputs));
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
    for (size_t k = 0; k < elements.size(); ++k) {
      cv::Mat reference;
      if (erode)
        cv::erode(picture, reference, elements[k]);
      else
        cv::dilate(picture, reference, elements[k]);
      EXPECT_EQ(gputest::maxDifference(gputest::downloadMat(*outputs[k], picture.type()), reference), 0.0)
          << "shape " << k << ", " << elements[k].cols << " x " << elements[k].rows;
    }
  }
}

TEST_F(ImageKernelTest, ShapeMorphologyRefusesEvenOversizedShortAndGreyProbes) {
  struct Case {
    const char* name;
    ShapeMorphology::Shape shape;
  };
  for (const Case& c :
       {Case{"even", {4, 3, std::vector<float>(12)}},
        Case{"oversized", {85, 85, std::vector<float>(85 * 85)}},
        Case{"short", {3, 3, std::vector<float>(8)}}, Case{"grey", {3, 3, std::vector<float>(9, 0.5f)}}}) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ShapeMorphology::create(device_, false, {{3, 3, std::vector<float>(9)}, c.shape}));
  }
  EXPECT_FALSE(ShapeMorphology::create(device_, false, {})) << "no shapes";
  EXPECT_TRUE(ShapeMorphology::create(device_, false, {{3, 3, std::vector<float>(9)}})) << "a flat square";
}
