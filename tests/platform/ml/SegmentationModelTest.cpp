// Model files found by name in two folders, refused when their names or
// shapes differ from the description, and run on images of any size; the
// models are tiny ones written by the test.

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/ml/ModelDescription.h"
#include "platform/ml/MultiArray.h"
#include "platform/ml/SegmentationModel.h"
#include "support/OnnxModelWriter.h"
#include "support/TempDir.h"

namespace {

using plat::ml::ModelDescription;
using plat::ml::SegmentationModel;
using testsupport::OnnxConv1x1;

// Takes over the process-wide log sink for its lifetime, so only one may exist at a time. The lock
// allows for lines logged from other threads.
class CapturedLog {
 public:
  CapturedLog() {
    plat::setLogSink([this](plat::LogLevel, std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    });
  }
  // The sink holds this, so it has to be replaced before the object goes.
  ~CapturedLog() { plat::setLogSink({}); }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Names, input size and output shape agree with smallModel(); the refusal tests depend on the
// plain pair loading.
ModelDescription smallDescription() {
  return {.name = "Tiny",
          .inputName = "x_1",
          .outputName = "activation_out",
          .inputSize = 16,
          .outputShapes = {{1, 1, 16, 16}},
          .scaling = {.scale = 1.0 / 255.0, .mean = {127.5, 127.5, 127.5}}};
}

// Only the size is set. The tensor names are the writer's defaults, which must stay equal to those
// in smallDescription().
OnnxConv1x1 smallModel() {
  OnnxConv1x1 model;
  model.inputSize = 16;
  return model;
}

// Left half red, right half blue.
std::vector<uint8_t> redLeftBlueRight(int width, int height) {
  std::vector<uint8_t> rgba(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* pixel = &rgba[(size_t(y) * width + x) * 4];
      // Whole-number division sets the border: at width 6, columns 0 to 2 are red and 3 to 5 blue.
      const bool red = x < width / 2;
      pixel[0] = red ? 255 : 0;
      pixel[2] = red ? 0 : 255;
      pixel[3] = 255;
    }
  }
  return rgba;
}

// Moves the data folder to a temporary one, whose models folder is one of the two places searched.
class SegmentationModelTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::Paths::setDataDirectory(folder_.path()); }
  void TearDown() override { plat::Paths::setDataDirectory({}); }
  std::filesystem::path modelPath() const { return folder_ / "models" / "Tiny.onnx"; }

  testsupport::TempDir folder_;
};

TEST_F(SegmentationModelTest, MissingFileIsLoggedWithBothFolders) {
  CapturedLog log;
  // find() reports a missing file quietly by returning nothing; only load() writes to the log.
  EXPECT_EQ(SegmentationModel::find(smallDescription()), std::nullopt);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(SegmentationModel::load(smallDescription()), nullptr);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  const auto folders = SegmentationModel::searchFolders();
  EXPECT_NE(lines[0].find("Tiny.onnx"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find((folder_ / "models").string()), std::string::npos) << lines[0];
  // The first search folder can be empty, and then there is no path to look for in the message.
  if (!folders[0].empty()) {
    EXPECT_NE(lines[0].find(folders[0].string()), std::string::npos) << lines[0];
  }
}

// The image is stretched to the square input: the red half stays on the
// left, and nothing is flipped.
TEST_F(SegmentationModelTest, PredictsOnAnyImageSize) {
  testsupport::writeConv1x1Model(modelPath(), smallModel());
  const auto model = SegmentationModel::load(smallDescription());
  ASSERT_NE(model, nullptr);
  // A square, a wide and a tall image all have to give the same 16 by 16 result.
  for (auto [width, height] : {std::pair{16, 16}, {40, 10}, {6, 30}}) {
    const auto rgba = redLeftBlueRight(width, height);
    const auto output = model->predict(rgba, width, height);
    ASSERT_TRUE(output) << width << "x" << height;
    EXPECT_EQ(output->shape(), (std::vector<int>{1, 1, 16, 16}));
    for (int y : {0, 15}) {
      // Columns 2 and 13 lie well away from the border at 8, so blending there does not matter. At
      // width 6 the middle of column 2 falls at 2.5 * 6 / 16 = 0.94, in red pixel 0, and that of
      // column 13 at 5.06, in blue pixel 5.
      EXPECT_GT(output->valueAt(size_t(y) * 16 + 2), 0.99) << width << "x" << height;
      EXPECT_LT(output->valueAt(size_t(y) * 16 + 13), 0.01) << width << "x" << height;
    }
  }
  EXPECT_FALSE(model->predict({}, 0, 0));
}

// Each model differs from the good one in a single point, so the logged reason can only come from
// that point.
TEST_F(SegmentationModelTest, RefusesFilesThatDoNotMatch) {
  struct Case {
    const char* what;
    OnnxConv1x1 model;
    const char* reason;
  };
  OnnxConv1x1 input = smallModel();
  input.inputName = "input";
  OnnxConv1x1 output = smallModel();
  output.outputName = "out";
  OnnxConv1x1 planes = smallModel();
  // Two rows of weights make two output planes, hence 1x2x16x16 where the description asks for
  // 1x1x16x16. The bias needs one value per row.
  planes.weights = {{1, 0, 0}, {0, 1, 0}};
  planes.bias = {0, 0};
  for (const Case& c : {Case{"input name", input, "no input named \"x_1\""},
                        Case{"output name", output, "no output named \"activation_out\""},
                        Case{"output shape", planes, "shape 1x2x16x16"}}) {
    // Each case overwrites the same file, so load() must read it afresh and not answer from an
    // earlier load.
    testsupport::writeConv1x1Model(modelPath(), c.model);
    // A new log per case keeps the count at one line; it is destroyed before the next one takes
    // the sink.
    CapturedLog log;
    EXPECT_EQ(SegmentationModel::load(smallDescription()), nullptr) << c.what;
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << c.what;
    EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
  }
  std::filesystem::create_directories(modelPath().parent_path());
  std::ofstream(modelPath()) << "not a model";
  CapturedLog log;
  EXPECT_EQ(SegmentationModel::load(smallDescription()), nullptr);
  // Only the number of lines is checked here, not the reason given for a file that cannot be read
  // as a model.
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST(ModelDescriptionTest, AcceptsOutputShapesWithWildcards) {
  ModelDescription description;
  // A shape has to match one of these as a whole. The -1 stands for any positive size, so 21
  // passes and 0 does not.
  description.outputShapes = {{513, 513}, {1, -1, 513, 513}};
  EXPECT_TRUE(description.acceptsOutputShape({513, 513}));
  EXPECT_TRUE(description.acceptsOutputShape({1, 21, 513, 513}));
  EXPECT_FALSE(description.acceptsOutputShape({1, 0, 513, 513}));
  EXPECT_FALSE(description.acceptsOutputShape({2, 21, 513, 513}));
  // The number of dimensions counts too: three sizes match neither the entry with two nor the one
  // with four.
  EXPECT_FALSE(description.acceptsOutputShape({1, 513, 513}));
  EXPECT_FALSE(description.acceptsOutputShape({}));
}

TEST(MultiArrayTest, StoresInItsElementTypeWithRowMajorStrides) {
  using plat::ml::ElementType;
  plat::ml::MultiArray ints({2, 3, 4}, ElementType::Int32);
  EXPECT_EQ(ints.count(), 24u);
  // The last dimension is packed closest: one row step is 4 elements and one plane step 3 * 4 =
  // 12.
  EXPECT_EQ(ints.strides(), (std::vector<size_t>{12, 4, 1}));
  // Index 23 is the last of the 24 elements. Storing as an integer cuts towards zero, so -7.9
  // becomes -7 and not -8.
  ints.setValueAt(23, -7.9);
  EXPECT_EQ(ints.valueAt(23), -7);
  plat::ml::MultiArray floats({3}, ElementType::Float32);
  floats.setValueAt(1, 0.1);
  // 0.1 loses digits when stored as a float, so the value read back equals 0.1f widened to double,
  // not the double 0.1.
  EXPECT_EQ(floats.valueAt(1), double(0.1f));
  plat::ml::MultiArray doubles({1}, ElementType::Double);
  doubles.setValueAt(0, 0.1);
  EXPECT_EQ(doubles.valueAt(0), 0.1);
  // A negative size gives an empty array; multiplied into an unsigned count, -6 would turn into a
  // huge number.
  EXPECT_EQ(plat::ml::MultiArray({2, -3}, ElementType::Double).count(), 0u);
}

}  // namespace
