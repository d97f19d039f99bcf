/*
 * Finds an ONNX file, checks it against a ModelDescription and runs it on RGBA images with
 * OpenCV's dnn module. Loading goes from the folder search through reading and parsing to a trial
 * of names and shapes, and an object is built only when all of that succeeds. Prediction then
 * turns the image into the blob the description asks for, runs the net under a lock and copies the
 * output into a MultiArray. The net is the shared state: a forward pass changes it, even though
 * predict() is const.
 */
#include "platform/ml/SegmentationModel.h"

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

namespace fs = std::filesystem;

namespace plat::ml {

// Keeps the OpenCV types out of the header. predict() is const but can still change the net and
// lock the mutex, because constness does not reach through the unique_ptr.
struct SegmentationModel::Impl {
  ModelDescription description;
  cv::dnn::Net net;
  // OpenCV forbids two forwards of one net at a time.
  std::mutex forwardMutex;
};

namespace {

// For log lines: {1, 3, 512, 512} becomes "1x3x512x512".
std::string shapeText(const std::vector<int>& shape) {
  std::string text;
  for (int extent : shape) text += (text.empty() ? "" : "x") + std::to_string(extent);
  return text.empty() ? "(none)" : text;
}

// Batch, channels, height, width: the layout blobFromImage gives for one three-channel image. It
// has to stay in step with the blob made in predict(), since the load-time check relies on it.
std::vector<int> inputShape(const ModelDescription& description) {
  return {1, 3, description.inputSize, description.inputSize};
}

// An empty file gives an empty vector, not nullopt, so it goes on to the ONNX reader.
std::optional<std::vector<char>> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes;
}

// The names and the output shape for the described input; the reason when
// the file does not match.
std::optional<std::string> mismatch(cv::dnn::Net& net, const ModelDescription& description) {
  try {
    // A zero image serves as trial input; setInput throws when the net has no input of that name.
    net.setInput(cv::Mat(inputShape(description), CV_32F, cv::Scalar(0)), description.inputName);
  } catch (const cv::Exception&) {
    return "it has no input named \"" + description.inputName + "\"";
  }
  // getLayerId answers -1 for an unknown name.
  const int outputId = net.getLayerId(description.outputName);
  if (outputId < 0) return "it has no output named \"" + description.outputName + "\"";
  std::vector<cv::dnn::MatShape> inputs, outputs;
  // Works the shape out from the layers without running the net. An exception here is not caught
  // in this function; it reaches the handler in loadFromFile().
  net.getLayerShapes(cv::dnn::MatShape(inputShape(description)), outputId, inputs, outputs);
  const std::vector<int> shape = outputs.empty() ? std::vector<int>{} : std::vector<int>(outputs[0]);
  if (!description.acceptsOutputShape(shape)) {
    return "its output \"" + description.outputName + "\" has the shape " + shapeText(shape) +
           " for an input of " + shapeText(inputShape(description));
  }
  return std::nullopt;
}

}  // namespace

std::vector<fs::path> SegmentationModel::searchFolders() {
  const fs::path resources = Bundle::resourceDirectory();
  // The Library folder sits directly in the data folder, wherever that is.
  return {resources.empty() ? fs::path() : resources / "models",
          Paths::libraryDirectory().parent_path() / "models"};
}

std::optional<fs::path> SegmentationModel::find(const ModelDescription& description) {
  for (const auto& folder : searchFolders()) {
    if (folder.empty()) continue;
    // With an error_code, a folder that is missing or cannot be read counts as "not here" instead
    // of throwing, and the search goes on.
    std::error_code error;
    const fs::path candidate = folder / description.fileName();
    if (fs::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

std::optional<fs::path> SegmentationModel::locate(const ModelDescription& description) {
  if (auto path = find(description)) return path;
  const auto folders = searchFolders();
  // Both entries are indexed directly, so searchFolders() must keep returning two, even when the
  // first is empty.
  logError("Could not find the model {} in {} or {}", description.fileName(),
           folders[0].empty() ? std::string("the resources folder (none found)") : folders[0].string(),
           folders[1].string());
  return std::nullopt;
}

// Null covers both a missing and a refused file; the function that failed has already logged
// which.
std::shared_ptr<SegmentationModel> SegmentationModel::load(const ModelDescription& description) {
  const auto path = locate(description);
  return path ? loadFromFile(description, *path) : nullptr;
}

std::shared_ptr<SegmentationModel> SegmentationModel::loadFromFile(const ModelDescription& description,
                                                                   const fs::path& path) {
  const auto bytes = readFile(path);
  if (!bytes) {
    logError("Could not read the model file {}", path.string());
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->description = description;
  try {
    impl->net = cv::dnn::readNetFromONNX(bytes->data(), bytes->size());
    if (impl->net.empty()) {
      logError("The model file {} holds no network", path.string());
      return nullptr;
    }
    // Checked once at load, so that a file that does not fit is refused here rather than at the
    // first prediction.
    if (const auto reason = mismatch(impl->net, description)) {
      logError("The model file {} is not a usable {}: {}", path.string(), description.name, *reason);
      return nullptr;
    }
  } catch (const std::exception& error) {
    logError("The model file {} could not be read: {}", path.string(), error.what());
    return nullptr;
  }
  // make_shared cannot call the private constructor, so the object is created with new.
  return std::shared_ptr<SegmentationModel>(new SegmentationModel(std::move(impl)));
}

SegmentationModel::SegmentationModel(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here, where Impl is complete; unique_ptr cannot delete an incomplete type from the
// header.
SegmentationModel::~SegmentationModel() = default;

const ModelDescription& SegmentationModel::description() const {
  return impl_->description;
}

std::optional<MultiArray> SegmentationModel::predict(std::span<const uint8_t> rgba, int width,
                                                     int height) const {
  const ModelDescription& description = impl_->description;
  if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4) {
    logError("{}: no prediction for an image of {}x{} with {} bytes", description.name, width, height,
             rgba.size());
    return std::nullopt;
  }
  try {
    const cv::Mat image(height, width, CV_8UC4, const_cast<uint8_t*>(rgba.data()));
    cv::Mat rgb;
    cv::cvtColor(image, rgb, cv::COLOR_RGBA2RGB);
    const InputScaling& scaling = description.scaling;
    // Resizes to the square without cropping, subtracts the mean, then multiplies by the scale:
    // with mean 127.5 and scale 1/127.5, a channel value of 255 becomes 1 and 0 becomes -1. The
    // image is already in RGB order, so swapRedBlue makes the planes BGR.
    const cv::Mat blob = cv::dnn::blobFromImage(
        rgb, scaling.scale, cv::Size(description.inputSize, description.inputSize),
        cv::Scalar(scaling.mean[0], scaling.mean[1], scaling.mean[2]), scaling.swapRedBlue, false, CV_32F);
    cv::Mat output;
    {
      // setInput and forward share one lock; otherwise another thread could replace the blob
      // between the two calls.
      std::lock_guard lock(impl_->forwardMutex);
      impl_->net.setInput(blob, description.inputName);
      output = impl_->net.forward(description.outputName);
    }
    std::vector<int> shape(output.size.p, output.size.p + output.dims);
    // The actual output is checked again because the copy below reads result.count() floats in one
    // run, which needs float elements without gaps between rows.
    if (output.type() != CV_32F || !output.isContinuous() || !description.acceptsOutputShape(shape)) {
      logError("{}: unexpected output of shape {}", description.name, shapeText(shape));
      return std::nullopt;
    }
    MultiArray result(shape, ElementType::Float32);
    std::copy_n(output.ptr<float>(), result.count(), result.floatData());
    return result;
  } catch (const std::exception& error) {
    logError("{}: the prediction failed: {}", description.name, error.what());
    return std::nullopt;
  }
}

}  // namespace plat::ml
