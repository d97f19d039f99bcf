#include "document/KPLayerStack.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>

#include "core/KPFormatUtil.h"
#include "core/oZCommon.h"
#include "core/oZUtility.h"
#include "document/KPHistoryStepFiles.h"
#include "document/KPIDManager.h"
#include "document/KPLayer.h"
#include "document/KPSession.h"
#include "effects/light/KPShadowMaker.h"
#include "gpu/KPActiveFilter.h"
#include "gpu/KPLayerAdjust.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Invariant.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/graphics/Color.h"
#include "shapes/KPShapeData.h"
#include "text/KPTextData.h"

namespace fs = std::filesystem;
using plat::Value;

namespace {

constexpr float kCenterFitShrink = 0.8f;
constexpr int kAllChannels = 15;
// A project JSON is a description, never pixels: anything this large is not one.
constexpr std::uintmax_t kMaxProjectFileBytes = 64u << 20;

fs::path sessionPath(const std::string& name) {
  return oZCommon::getLibraryPathForFileForSession(name, true);
}

// The next save would write over the only copy of what may still be
// mended, so the file goes under a name no save uses first.
void moveDamagedStackAside(const fs::path& stackFile) {
  constexpr int kMaxKept = 1000;
  std::error_code error;
  for (int copy = 0; copy < kMaxKept; ++copy) {
    std::string name = KPLayerStack::kDamagedStackFileName;
    if (copy > 0) name += "-" + std::to_string(copy);
    const fs::path aside = stackFile.parent_path() / name;
    if (fs::exists(fs::symlink_status(aside, error))) continue;
    fs::rename(stackFile, aside, error);
    if (error) break;
    plat::logError("The damaged layer stack was moved to {}", aside.string());
    return;
  }
  plat::logError("The damaged layer stack {} could not be moved aside ({}); the next save replaces it",
                 stackFile.string(), error ? error.message() : "too many kept already");
}

int64_t roundedSide(double side) {
  return static_cast<int64_t>(std::round(side));
}

// Canvas sizes set by the crop and resize tools keep only their whole
// pixels; a size that is no number gives 0 (unknown) rather than undefined
// behaviour.
int64_t wholeSide(double side) {
  if (!std::isfinite(side) || side < 0 || side > 1e15) return 0;
  return static_cast<int64_t>(side);
}

// A side read from outside: a whole number of pixels in 1..kMaxBaseSide.
std::optional<int64_t> usableSide(double side) {
  if (!std::isfinite(side)) return std::nullopt;
  const double rounded = std::round(side);
  if (rounded < 1 || rounded > static_cast<double>(KPLayerStack::kMaxBaseSide)) return std::nullopt;
  return static_cast<int64_t>(rounded);
}

int64_t storedSide(const Value& info, std::string_view key) {
  const Value* side = info.find(key);
  if (!side || !side->isInteger()) return 0;
  return usableSide(static_cast<double>(side->asInt())).value_or(0);
}

// The size with its longer side brought down to maxSide, each side at least
// one pixel; safe for any finite positive input.
plat::Size fittedSize(double width, double height, int maxSide) {
  const double longer = std::max(width, height);
  if (longer > maxSide) {
    width = width * maxSide / longer;
    height = height * maxSide / longer;
  }
  return {std::max(1.0, std::round(width)), std::max(1.0, std::round(height))};
}

plat::KeyedUnarchiver::Options stackArchiveOptions() {
  KPLayer::registerArchiveClass();
  plat::KeyedUnarchiver::Options options;
  options.classNameMap.emplace(KPLayerStack::kArchivedLayerClassName, KPLayer::kClassName);
  options.allowedClasses = {KPLayer::kClassName, KPShadowParams::kClassName, "KPTextData", "KPShapeData"};
  for (auto name :
       {plat::ArchiveClass::kMutableArray, plat::ArchiveClass::kMutableDictionary, plat::ArchiveClass::kArray,
        plat::ArchiveClass::kDictionary, plat::ArchiveClass::kNumber, plat::ArchiveClass::kString})
    options.allowedClasses.emplace(name);
  return options;
}

// Every object of the archive, when all of them are layers.
std::optional<std::vector<std::shared_ptr<KPLayer>>> decodeLayers(const std::vector<uint8_t>& archive) {
  auto decoded = plat::KeyedUnarchiver::unarchiveObjectArray(archive, stackArchiveOptions());
  if (!decoded) return std::nullopt;
  std::vector<std::shared_ptr<KPLayer>> layers;
  for (auto& object : *decoded) {
    auto layer = std::dynamic_pointer_cast<KPLayer>(object);
    if (!layer) return std::nullopt;
    layers.push_back(std::move(layer));
  }
  return layers;
}

}  // namespace

std::shared_ptr<KPLayer> KPLayerStack::layerAtIndex(int index) const {
  if (index < 0 || index >= numberOfLayers()) return nullptr;
  return mLayers[static_cast<size_t>(index)];
}

int KPLayerStack::indexForLayer(const std::shared_ptr<KPLayer>& layer) const {
  const auto found = std::find(mLayers.begin(), mLayers.end(), layer);
  return !layer || found == mLayers.end() ? -1 : static_cast<int>(found - mLayers.begin());
}

int KPLayerStack::layerIndexForLayerID(int32_t layerID) const {
  const auto found = std::find_if(mLayers.begin(), mLayers.end(),
                                  [layerID](const auto& layer) { return layer->layerID() == layerID; });
  return found == mLayers.end() ? -1 : static_cast<int>(found - mLayers.begin());
}

std::shared_ptr<KPLayer> KPLayerStack::layerForLayerID(int32_t layerID) const {
  return layerAtIndex(layerIndexForLayerID(layerID));
}

plat::Size KPLayerStack::baseSize() {
  if (mLayers.empty()) return {};
  if (baseWidth_ == 0 || baseHeight_ == 0) {
    const auto& image = mLayers.front()->image();
    if (image) {
      const plat::Size size = image->size();
      baseWidth_ = roundedSide(size.width);
      baseHeight_ = roundedSide(size.height);
    }
  }
  return {static_cast<double>(baseWidth_), static_cast<double>(baseHeight_)};
}

void KPLayerStack::updateBaseSize(plat::Size size) {
  baseWidth_ = wholeSide(size.width);
  baseHeight_ = wholeSide(size.height);
}

int KPLayerStack::addLayer(std::shared_ptr<KPLayer> layer) {
  if (!layer) return 0;
  mLayers.push_back(std::move(layer));
  baseSize();
  return numberOfLayers() - 1;
}

int KPLayerStack::insertLayerAtIndex(std::shared_ptr<KPLayer> layer, int index) {
  if (!layer || index < 0 || index > numberOfLayers()) return 0;
  baseSize();
  mLayers.insert(mLayers.begin() + index, std::move(layer));
  return index + 1;
}

// A layer shown through an active saved filter holds filtered pixels in
// memory; the copy takes the stored, unfiltered ones from its files.
std::shared_ptr<KPMetalImage> KPLayerStack::unfilteredImageOf(KPLayer& layer) {
  const auto shown = layer.image();
  const auto filter = KPActiveFilter::initWithParams(layer.attributes());
  if (!filter || !filter->isFilterActive()) return shown;
  layer.deserialize();
  auto stored = layer.image();
  layer.updateTexture(shown);
  return stored;
}

int KPLayerStack::duplicateLayer(int index) {
  const auto source = layerAtIndex(index);
  if (!source) return -1;
  const auto image = unfilteredImageOf(*source);
  auto copy = image ? KPLayer::initWithTexture(image) : std::make_shared<KPLayer>();
  if (!copy) return -1;
  copy->setBlendInfo(source->blendInfo());
  if (source->isAdjustment()) {
    // The copy keeps the source's image, and with it its mask, and gets a
    // live adjustment object of its own with the source's parameters.
    copy->setAttributes(Value::dictionary(
        {{KPLayer::kAdjustmentParamsKey, *source->attributes().find(KPLayer::kAdjustmentParamsKey)}}));
    const auto adjust = copy->getAdjustment();
    if (const auto sourceAdjust = source->getAdjustment(); adjust && sourceAdjust) {
      adjust->enterEditMode();
      copy->updateAdjust(*sourceAdjust);
      adjust->leaveEditMode();
    }
  }
  if (index == numberOfLayers() - 1) {
    mLayers.push_back(std::move(copy));
  } else {
    mLayers.insert(mLayers.begin() + index + 1, std::move(copy));
  }
  return index + 1;
}

bool KPLayerStack::holdsIndex(int index, std::string_view where) const {
  if (index >= 0 && index < numberOfLayers()) return true;
  plat::reportInvariant(where, "index {} outside the stack of {} layers", index, numberOfLayers());
  return false;
}

void KPLayerStack::removeLayer(int index) {
  if (!holdsIndex(index, "KPLayerStack::removeLayer")) return;
  mLayers.erase(mLayers.begin() + index);
  if (currentLayerIndex_ >= index) currentLayerIndex_ = std::max(0, currentLayerIndex_ - 1);
}

void KPLayerStack::moveLayerFromTo(int from, int to) {
  if (!holdsIndex(from, "KPLayerStack::moveLayerFromTo") || !holdsIndex(to, "KPLayerStack::moveLayerFromTo"))
    return;
  auto layer = mLayers[static_cast<size_t>(from)];
  mLayers.erase(mLayers.begin() + from);
  mLayers.insert(mLayers.begin() + to, std::move(layer));
}

bool KPLayerStack::getAspectFitBlendInfoForLayer(oZBlendInfo& info, int index) {
  const auto layer = layerAtIndex(index);
  if (!layer || !layer->image()) return false;
  const plat::Size base = baseSize();
  const plat::Size size = layer->image()->size();
  if (base.width <= 0 || base.height <= 0 || size.width <= 0 || size.height <= 0) return false;
  const double imageAspect = size.width / size.height;
  const double canvasAspect = base.width / base.height;
  if (imageAspect <= canvasAspect) {
    const double ratio = imageAspect / canvasAspect;
    info.scale = {ratio, 1};
    info.offset = {(1 - ratio) / 2, 0};
  } else {
    const double ratio = canvasAspect / imageAspect;
    info.scale = {1, ratio};
    info.offset = {0, (1 - ratio) / 2};
  }
  info.angle = 0;
  return true;
}

bool KPLayerStack::getCenterFitBlendInfoForLayer(oZBlendInfo& info, int index) {
  oZBlendInfo fit = info;
  if (!getAspectFitBlendInfoForLayer(fit, index)) return false;
  const auto shrink = [](double scale, double offset, double& newScale, double& newOffset) {
    newScale = static_cast<float>(scale * kCenterFitShrink);
    newOffset = static_cast<float>(offset + (scale - newScale) / 2);
  };
  shrink(fit.scale.width, fit.offset.x, info.scale.width, info.offset.x);
  shrink(fit.scale.height, fit.offset.y, info.scale.height, info.offset.y);
  info.angle = 0;
  return true;
}

oZBlendInfo KPLayerStack::blendInfoOfLayerAtIndex(int index) const {
  const auto layer = layerAtIndex(index);
  return layer ? layer->blendInfo() : oZBlendInfo{};
}

void KPLayerStack::setBlendInfoOfLayerAtIndex(const oZBlendInfo& info, int index) {
  if (holdsIndex(index, "KPLayerStack::setBlendInfoOfLayerAtIndex")) layerAtIndex(index)->setBlendInfo(info);
}

void KPLayerStack::updateShadowImageForLayerCommandBuffer(
    const std::shared_ptr<KPLayer>& layer, const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
  if (!layer) return;
  // The buffer comes first: waiting for the one in flight must not hold the
  // lock that the main thread takes to change the parameters.
  auto buffer = commandBuffer;
  if (!buffer) {
    inFlightSemaphore->wait();
    buffer = KPMetalContext::defaultContext()->newCommandBuffer();
    if (!buffer) {
      inFlightSemaphore->signal();
      return;
    }
    buffer->setLabel("ShadowImage");
    buffer->addCompletedHandler(
        [semaphore = inFlightSemaphore](plat::gpu::CommandBuffer&) { semaphore->signal(); });
  }
  // The parameters are read, the shadow drawn and its image set under one
  // lock, so that a change of the parameters meanwhile (on the main thread)
  // comes wholly before or wholly after this render.
  {
    std::lock_guard lock(shadowMutex_);
    castShadowLocked(layer, buffer);
  }
  if (!commandBuffer) buffer->commit();
}

void KPLayerStack::castShadowLocked(const std::shared_ptr<KPLayer>& layer,
                                    const std::shared_ptr<plat::gpu::CommandBuffer>& buffer) {
  if (!layer->shadowParams()) {
    layer->setShadowImage(nullptr);
    return;
  }
  if (!layer->image() || mLayers.empty()) return;
  const plat::Size base = baseSize();
  if (!(base.width > 0 && base.height > 0)) return;
  auto target =
      shadowTargetForLayer(*layer, oZUtility::getMaxSizeForMaxDimArbitrarySize(kMaxShadowSide, base));
  if (!target || !target->texture()) return;
  if (!mShadowMaker) mShadowMaker = std::make_shared<KPShadowMaker>();
  mShadowMaker->castShadowOfOnTargetCommandBuffer(layer, target, buffer);
  layer->setShadowImage(std::move(target));
}

void KPLayerStack::recreateShadowImageForLayerCommandBuffer(
    const std::shared_ptr<KPLayer>& layer, const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
  {
    std::lock_guard lock(shadowMutex_);
    mShadowMaker.reset();
  }
  updateShadowImageForLayerCommandBuffer(layer, commandBuffer);
}

bool KPLayerStack::refreshShadowImageForLayer(
    const std::shared_ptr<KPLayer>& layer, const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
  if (!layer) return false;
  const auto& params = layer->shadowParams();
  if (!params || params->disabled()) return false;
  if (!layer->shadowImage() || layer->shadowPositionModified() || layer->shadowSourceModified()) {
    if (layer->shadowSourceModified())
      recreateShadowImageForLayerCommandBuffer(layer, commandBuffer);
    else
      updateShadowImageForLayerCommandBuffer(layer, commandBuffer);
    layer->setShadowPositionModified(false);
    layer->setShadowSourceModified(false);
  }
  return layer->shadowImage() && layer->shadowImage()->texture();
}

void KPLayerStack::setShadowParamsOfLayer(const std::shared_ptr<KPLayer>& layer,
                                          std::shared_ptr<KPShadowParams> params) {
  if (!layer) return;
  std::lock_guard lock(shadowMutex_);
  layer->setShadowParams(std::move(params));
}

std::shared_ptr<KPShadowMaker> KPLayerStack::shadowMaker() const {
  std::lock_guard lock(shadowMutex_);
  return mShadowMaker;
}

// The layer's current shadow texture when it has exactly this size (its
// pixels are overwritten), else a new image.
std::shared_ptr<KPMetalImage> KPLayerStack::shadowTargetForLayer(const KPLayer& layer,
                                                                 plat::Size size) const {
  const auto& current = layer.shadowImage();
  if (current && current->texture() && current->size().width == size.width &&
      current->size().height == size.height)
    return KPMetalImage::createWithTextureNoCopy(current->texture());
  return KPMetalImage::createWithSize(size);
}

std::shared_ptr<KPMetalImage> KPLayerStack::dummyLayer() const {
  std::lock_guard lock(overlayMutex_);
  return dummyLayer_;
}

void KPLayerStack::setDummyLayer(std::shared_ptr<KPMetalImage> image) {
  std::lock_guard lock(overlayMutex_);
  dummyLayer_ = std::move(image);
}

oZBlendInfo KPLayerStack::dummyLayerBlendInfo() const {
  std::lock_guard lock(overlayMutex_);
  return dummyLayerBlendInfo_;
}

void KPLayerStack::setDummyLayerBlendInfo(const oZBlendInfo& info) {
  std::lock_guard lock(overlayMutex_);
  dummyLayerBlendInfo_ = info;
}

bool KPLayerStack::serialize() {
  if (mLayers.empty()) return false;
  const bool written = writeStackFiles(sessionPath(kStackFileName), sessionPath(kStackInfoFileName));
  serializeLayerAttributes();
  return written;
}

void KPLayerStack::serializeLayerAttributes() const {
  for (const auto& layer : mLayers) layer->serializeAttributes();
}

bool KPLayerStack::serializeToFolder(const fs::path& folder) const {
  if (mLayers.empty() || !writeStackFiles(folder / kStackFileName, folder / kStackInfoFileName)) return false;
  return std::all_of(mLayers.begin(), mLayers.end(),
                     [&folder](const auto& layer) { return layer->serializeAttributesToFolder(folder); });
}

bool KPLayerStack::writeStackFiles(const fs::path& stackPath, const fs::path& infoPath) const {
  const auto archive = plat::KeyedArchiver::archivedDataWithRootObjectArray(
      mLayers, {{KPLayer::kClassName, kArchivedLayerClassName}});
  if (!archive || !plat::AtomicFile::write(stackPath, std::span<const uint8_t>(*archive))) {
    plat::logError("Could not write the layer stack");
    return false;
  }
  const Value info = Value::dictionary({{"baseWidth", baseWidth_}, {"baseHeight", baseHeight_}});
  if (!plat::PropertyList::write(info, infoPath)) {
    plat::logError("Could not write the stack info");
    return false;
  }
  return true;
}

bool KPLayerStack::deserialize() {
  // Version files are hidden only while a new history action disposes of
  // the redo list; after a crash in that moment the newest versions would
  // stay hidden and the layers would open black.
  KPLayer().unhideData();
  KPHistoryStepFiles::finishInterrupted(oZCommon::getLibraryFolder(true));
  mLayers.clear();
  stackFileWasDamaged_ = false;
  const fs::path stackFile = sessionPath(kStackFileName);
  if (const auto archive = plat::FileUtils::readFile(stackFile)) {
    auto decoded = plat::KeyedUnarchiver::unarchiveObjectArray(*archive, stackArchiveOptions());
    if (decoded) {
      for (auto& object : *decoded) {
        if (auto layer = std::dynamic_pointer_cast<KPLayer>(object)) mLayers.push_back(std::move(layer));
      }
    } else {
      stackFileWasDamaged_ = true;
      plat::logError("The layer stack {} does not decode", stackFile.string());
    }
  } else if (plat::FileUtils::exists(stackFile)) {
    stackFileWasDamaged_ = true;
    plat::logError("The layer stack {} cannot be read", stackFile.string());
  }
  if (stackFileWasDamaged_) moveDamagedStackAside(stackFile);
  if (const auto info = plat::PropertyList::read(sessionPath(kStackInfoFileName));
      info && info->isDictionary()) {
    baseWidth_ = storedSide(*info, "baseWidth");
    baseHeight_ = storedSide(*info, "baseHeight");
  }
  currentLayerIndex_ = std::clamp(currentLayerIndex_, 0, std::max(0, numberOfLayers() - 1));
  raiseLayerIDCounterAboveLayers();
  return !mLayers.empty();
}

std::optional<std::vector<std::shared_ptr<KPLayer>>> KPLayerStack::readLayersInFolder(
    const fs::path& folder) {
  const fs::path path = folder / kStackFileName;
  if (!plat::FileUtils::exists(path)) return std::vector<std::shared_ptr<KPLayer>>{};
  const auto archive = plat::FileUtils::readFile(path);
  auto layers = archive ? decodeLayers(*archive) : std::nullopt;
  if (!layers) plat::logError("The layer stack in {} does not decode", folder.string());
  return layers;
}

void KPLayerStack::raiseLayerIDCounterAboveLayers() const {
  // A layer deleted or undone keeps its files for undo and redo; a new layer
  // must not take its ID, or its files, after the counter file was lost.
  std::optional<int32_t> highest;
  for (const auto& layer : mLayers) highest = std::max(highest.value_or(0), layer->layerID());
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(oZCommon::getLibraryFolder(true), error)) {
    if (const auto named = KPLayer::layerIDOfFileName(entry.path().filename().string()))
      highest = std::max(highest.value_or(0), *named);
  }
  if (highest) KPIDManager::getIDManager().raiseLayerIDCounterAbove(*highest, "the session folder");
}

void KPLayerStack::cleanup() {
  const fs::path folder = oZCommon::getLibraryFolder(true);
  std::error_code error;
  std::vector<fs::path> doomed;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file(error) &&
        (name.starts_with(KPLayer::kImageFileBase) || name.starts_with(KPLayer::kMaskFileBase)))
      doomed.push_back(entry.path());
  }
  for (const auto& path : doomed) fs::remove(path, error);
  fs::remove(sessionPath(kStackFileName), error);
}

Value KPLayerStack::jsonValue() const {
  Value::Array layers;
  layers.reserve(mLayers.size());
  for (const auto& layer : mLayers) layers.push_back(layer->layerData());
  return Value::dictionary({
      {"name", kProjectName},
      {"canvasSize",
       KPFormatUtil::arrayFromSize({static_cast<float>(baseWidth_), static_cast<float>(baseHeight_)})},
      {"layers", Value(std::move(layers))},
  });
}

std::optional<std::string> KPLayerStack::jsonData() const {
  return plat::Json::serialize(jsonValue(), true);
}

// Reading a project from outside. Refused (false, log line, nothing built):
// no file, text that is not JSON, no object, a "canvasSize" that is not two
// finite numbers rounding to 1..kMaxBaseSide. A layer object whose
// "blendInfo" is unusable is skipped; layer objects beyond kMaxJSONLayers
// are ignored. Layer images are flat random colours at most
// kJSONLayerMaxSide long, so no project can ask for large allocations. Text
// and shape items, and the filter, are taken only through their own checked
// readers; an item that fails them is dropped (logged). A project that
// yields no layer, or whose files cannot all be written, is refused too; the
// project file is deleted only once the session's files are all written.
bool KPLayerStack::deserializeFromJSON() {
  return deserializeFromJSONInFolder(oZCommon::getLibraryFolder(true));
}

bool KPLayerStack::deserializeFromJSONInFolder(const fs::path& folder) {
  const fs::path path = folder / kProjectFileName;
  const auto text = plat::FileUtils::readText(path, kMaxProjectFileBytes);
  if (!text) {
    plat::logError("No Data found");
    return false;
  }
  auto project = plat::Json::parse(*text);
  if (!project) plat::logError("Not a json object");
  if (!project || !project->isDictionary()) {
    plat::logError("Data is not dictionary");
    return false;
  }
  const Value* canvas = project->find("canvasSize");
  const bool canvasIsPair = canvas && canvas->isArray() && canvas->getArray()->size() == 2 &&
                            (*canvas)[0].isNumber() && (*canvas)[1].isNumber() && !(*canvas)[0].isBool() &&
                            !(*canvas)[1].isBool();
  const auto width = canvasIsPair ? usableSide((*canvas)[0].asDouble()) : std::nullopt;
  const auto height = canvasIsPair ? usableSide((*canvas)[1].asDouble()) : std::nullopt;
  if (!width || !height) {
    plat::logError("Project canvas size is missing or unusable");
    return false;
  }

  baseWidth_ = *width;
  baseHeight_ = *height;
  if (const Value* layers = project->find("layers"); layers && layers->isArray()) {
    const auto& objects = *layers->getArray();
    if (objects.size() > kMaxJSONLayers)
      plat::logWarning("Project has {} layers; keeping the first {}", objects.size(), kMaxJSONLayers);
    const size_t count = std::min(objects.size(), kMaxJSONLayers);
    for (size_t i = 0; i < count; ++i) appendLayerFromJSON(objects[i]);
  }
  if (mLayers.empty()) {
    plat::logError("The project {} yields no layer", path.string());
    return false;
  }
  if (!writeSessionBuiltFromJSON(folder)) {
    plat::logError("The session built from {} could not be written; the project file stays", path.string());
    return false;
  }
  for (const auto& layer : mLayers) drawItemsOfJSONLayer(*layer);
  std::error_code error;
  fs::remove(path, error);
  return true;
}

bool KPLayerStack::writeSessionBuiltFromJSON(const fs::path& folder) const {
  const bool layersWritten = std::all_of(mLayers.begin(), mLayers.end(), [&folder](const auto& layer) {
    return layer->serializeToFolder(folder);
  });
  return layersWritten && serializeToFolder(folder) &&
         KPIDManager::getIDManager().serializeToFolder(folder) &&
         plat::AtomicFile::write(folder / kHistoryFileName, std::string_view{}) &&
         plat::AtomicFile::write(folder / KPSession::kMarkFileName, std::string_view{});
}

// Shape items are sized for the layer image they were drawn on, so they are
// rescaled to the new image's width; a project without a usable stored
// width leaves their scale alone rather than making it infinite.
void KPLayerStack::rescaleShapesOfJSONLayer(KPLayer& layer, plat::Size storedSize) {
  if (!layer.hasShape()) return;
  const double ratio = layer.image()->size().width / storedSize.width;
  if (storedSize.width < 1 || !std::isfinite(ratio)) {
    plat::logWarning("A project layer has no usable \"layerSize\"; its shapes keep their scale");
    return;
  }
  const Value stored = *layer.shapeData();
  Value::Array items;
  for (const Value& object : *stored.getArray()) {
    KPShapeData item;
    if (!item.updateWithJSONData(object)) continue;
    item.setScale(item.scale() * ratio);
    items.push_back(item.getData());
  }
  layer.setShapeData(Value(std::move(items)));
}

// The items are drawn in memory once the stored image is written: stored
// pixels never hold items the layer still lists.
void KPLayerStack::drawItemsOfJSONLayer(KPLayer& layer) {
  if (!layer.hasText() && !layer.hasShape()) return;
  KPTextData::renderLayerTextStandAlone(layer, false);
  KPShapeData::renderLayerShapeStandAlone(layer, false);
  layer.drawCompletedOnLayer();
  layer.updateThumbnailImageAndWait(true);
}

bool KPLayerStack::appendLayerFromJSON(const Value& data) {
  auto layer = std::make_shared<KPLayer>();
  plat::Size storedSize;
  if (!layer->parseLayerData(data, storedSize)) {
    plat::logWarning("Skipping an unusable layer of the project");
    return false;
  }
  const oZBlendInfo& placement = layer->blendInfo();
  const plat::Size size =
      fittedSize(placement.scale.width * static_cast<double>(baseWidth_),
                 placement.scale.height * static_cast<double>(baseHeight_), kJSONLayerMaxSide);
  auto image = KPMetalImage::createWithSize(size);
  if (!image) return false;
  static std::mt19937 random(
      static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<int> channel(0, 255);
  const double red = channel(random) / 255.0;
  const double green = channel(random) / 255.0;
  const double blue = channel(random) / 255.0;
  image->fillWithColorChannelsWaitUntilCompleted(plat::graphics::Color{red, green, blue, 1.0}, kAllChannels,
                                                 true);
  layer->updateTexture(std::move(image));
  rescaleShapesOfJSONLayer(*layer, storedSize);
  layer->updateThumbnailImageAndWait(true);
  mLayers.push_back(layer);
  return true;
}
