#include "brushes/KPLibraryFiles.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include "core/oZImage.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UUID.h"

namespace kplibfiles {

namespace {
cv::Mat view(const oZImage& image) {
  return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uint8_t*>(image.pixelArray()));
}

cv::Mat decodeRgba(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return {};
  const cv::Mat decoded = cv::imread(path.string(), cv::IMREAD_UNCHANGED);
  if (decoded.empty() || decoded.depth() != CV_8U) {
    if (!decoded.empty()) plat::logWarning("Image {} is not 8 bits per channel", path.string());
    return {};
  }
  cv::Mat rgba;
  switch (decoded.channels()) {
    case 4:
      cv::cvtColor(decoded, rgba, cv::COLOR_BGRA2RGBA);
      break;
    case 3:
      cv::cvtColor(decoded, rgba, cv::COLOR_BGR2RGBA);
      break;
    case 1:
      cv::cvtColor(decoded, rgba, cv::COLOR_GRAY2RGBA);
      break;
    default:
      return {};
  }
  return rgba;
}
}  // namespace

std::shared_ptr<oZImage> readRgba(const std::filesystem::path& path) {
  const cv::Mat rgba = decodeRgba(path);
  if (rgba.empty()) return nullptr;
  auto image = std::make_shared<oZImage>(rgba.cols, rgba.rows);
  if (image->isEmpty()) return nullptr;
  rgba.copyTo(view(*image));
  image->forceDirty();
  image->forceAlphaDirty();
  return image;
}

std::optional<plat::graphics::Image> readIcon(const std::filesystem::path& path) {
  const cv::Mat rgba = decodeRgba(path);
  if (rgba.empty()) return std::nullopt;
  return plat::graphics::Image::fromRGBA(rgba.cols, rgba.rows,
                                         {rgba.data, static_cast<size_t>(rgba.total() * 4)});
}

bool writePng(const oZImage& image, const std::filesystem::path& path) {
  if (image.isEmpty()) return false;
  cv::Mat bgra;
  cv::cvtColor(view(image), bgra, cv::COLOR_RGBA2BGRA);
  std::vector<uint8_t> bytes;
  if (!cv::imencode(".png", bgra, bytes)) {
    plat::logError("Cannot encode {} as PNG", path.string());
    return false;
  }
  return plat::AtomicFile::write(path, bytes);
}

std::shared_ptr<oZImage> fitted(const oZImage& image, int side) {
  if (image.isEmpty() || side <= 0) return nullptr;
  const double scale = static_cast<double>(side) / std::max(image.width(), image.height());
  const int width = std::max(1, static_cast<int>(std::lround(image.width() * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(image.height() * scale)));
  auto result = std::make_shared<oZImage>(width, height);
  cv::Mat to = view(*result);
  cv::resize(view(image), to, to.size(), 0, 0, scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
  result->forceDirty();
  result->forceAlphaDirty();
  return result;
}

std::vector<std::string> readUuidList(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return {};
  const auto list = plat::PropertyList::read(path);
  const auto* items = list ? list->getArray() : nullptr;
  if (!items) {
    plat::logWarning("List {} is not an array; read as empty", path.string());
    return {};
  }
  std::vector<std::string> uuids;
  for (const auto& item : *items) {
    const std::string* text = item.getString();
    if (!text || !plat::UUID::parse(*text)) {
      plat::logWarning("List {}: an entry that is not a UUID is left out", path.string());
      continue;
    }
    if (std::find(uuids.begin(), uuids.end(), *text) != uuids.end()) {
      plat::logWarning("List {}: {} is listed twice; kept once", path.string(), *text);
      continue;
    }
    uuids.push_back(*text);
  }
  return uuids;
}

bool isPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

bool writeUuidList(const std::vector<std::string>& uuids, const std::filesystem::path& path) {
  plat::Value::Array items;
  for (const auto& uuid : uuids) items.emplace_back(uuid);
  return plat::PropertyList::write(plat::Value(std::move(items)), path);
}

}  // namespace kplibfiles
