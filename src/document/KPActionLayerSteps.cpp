/*
 * Gives the document actions common building blocks for finding layers, working on their files and
 * storing their attributes and items. File operations build a bare layer record from ID and
 * sequence and let it act on the matching files, so the real layer need not exist. The blob
 * readers share one decoding path, which separates a record that cannot be read on from a value
 * that is merely lost.
 */
#include "document/KPActionLayerSteps.h"

#include <algorithm>
#include <functional>

#include "document/KPActionRecord.h"
#include "document/KPLayer.h"
#include "document/KPLayerItemsArchive.h"
#include "document/KPLayerStack.h"
#include "platform/foundation/Archivable.h"
#include "platform/foundation/Invariant.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Log.h"

namespace kpsteps {

std::shared_ptr<KPLayer> makeLayerRecord(int32_t layerID, int32_t editSequence, const oZBlendInfo& info) {
  auto layer = std::make_shared<KPLayer>();
  layer->setLayerID(layerID);
  layer->setEditSequence(editSequence);
  layer->setBlendInfo(info);
  return layer;
}

void readLayer(KPLayer& layer) {
  layer.deserialize();
  layer.deserializeAttributes();
}

// A value of another type is treated like an absent one, so the layer always ends up with a
// dictionary.
void replaceAttributes(KPLayer& layer, const std::optional<plat::Value>& stored) {
  layer.setAttributes(stored && stored->isDictionary() ? *stored : plat::Value::dictionary());
}

void markPixelsChanged(KPLayer& layer) {
  layer.setShadowSourceModified(true);
  layer.setThumbnailNeedsUpdate(true);
}

void hideFiles(int32_t layerID, int32_t editSequence) {
  makeLayerRecord(layerID, editSequence, {})->hideData();
}

// Needs no ID or sequence, so a default layer is enough to make the call.
void unhideAllFiles() {
  KPLayer().unhideData();
}

void deleteFiles(int32_t layerID, int32_t editSequence) {
  makeLayerRecord(layerID, editSequence, {})->dispose();
}

void deleteImageAndMask(int32_t layerID, int32_t editSequence) {
  makeLayerRecord(layerID, editSequence, {})->disposeImageAndMask();
}

int indexOfStepLayer(const KPLayerStack& stack, int32_t layerID, std::string_view step) {
  const int index = stack.layerIndexForLayerID(layerID);
  if (index < 0)
    plat::reportInvariant(step, "layer {} is not in the stack of {} layers", layerID, stack.numberOfLayers());
  return index;
}

// A missing layer is reported by the index lookup, and callers must test the result for null
// before using it.
std::shared_ptr<KPLayer> stepLayer(const KPLayerStack& stack, int32_t layerID, std::string_view step) {
  return stack.layerAtIndex(indexOfStepLayer(stack, layerID, step));
}

void makeCurrent(KPLayerStack& stack, const std::shared_ptr<KPLayer>& layer) {
  const int index = stack.indexForLayer(layer);
  // A layer that is not in the stack leaves the current index untouched.
  if (index >= 0) stack.setCurrentLayerIndex(index);
}

void keepCurrentLayerValid(KPLayerStack& stack) {
  // With 3 layers, an index of 5 becomes 2 and -1 becomes 0. For an empty stack the max turns -1
  // into 0, since std::clamp requires a lower bound no greater than the upper one.
  const int last = std::max(0, stack.numberOfLayers() - 1);
  stack.setCurrentLayerIndex(std::clamp(stack.currentLayerIndex(), 0, last));
}

// Mutable and immutable containers are listed separately because admission goes by class name.
plat::KeyedUnarchiver::Options admittedValues(bool textItems, bool shapeItems) {
  plat::KeyedUnarchiver::Options options;
  for (auto name :
       {plat::ArchiveClass::kArray, plat::ArchiveClass::kMutableArray, plat::ArchiveClass::kDictionary,
        plat::ArchiveClass::kMutableDictionary, plat::ArchiveClass::kNumber, plat::ArchiveClass::kString})
    options.allowedClasses.emplace(name);
  if (textItems) KPLayerItemsArchive::admitTextItems(options);
  if (shapeItems) KPLayerItemsArchive::admitShapeItems(options);
  return options;
}

namespace {

kprecord::Blob readItemBlob(
    std::istream& in, const plat::KeyedUnarchiver::Options& admitted,
    const std::function<std::optional<plat::Value>(const plat::ArchiveItem&)>& convert) {
  auto archive = kprecord::readArchive(in);
  // Both cases lack a value, but only `fits` false makes the callers reject the record; without
  // bytes the blob counts as not stored.
  if (!archive.fits || !archive.bytes) return {.fits = archive.fits, .stored = false, .value = std::nullopt};
  const auto item = plat::KeyedUnarchiver::unarchiveItem(*archive.bytes, admitted);
  auto value = item ? convert(*item) : std::nullopt;
  // Only a warning: `fits` stays true, so callers go on to the next field and one damaged value
  // does not cost the whole action.
  if (!value) plat::logWarning("A history record holds an archive that does not decode; taken as absent");
  return {.fits = true, .stored = true, .value = std::move(value)};
}

}  // namespace

void writeAttributesBlob(std::ostream& out, const std::optional<plat::Value>& attributes) {
  std::optional<plat::Value::Data> archive;
  if (attributes)
    archive =
        plat::KeyedArchiver::archivedDataWithRootItem(KPLayerItemsArchive::archiveAttributes(*attributes));
  kprecord::writeArchive(out, archive);
}

// Text items are always admitted; shape items only on request, as by the image edit that merges
// filters.
kprecord::Blob readAttributesBlob(std::istream& in, bool shapeItems) {
  return readItemBlob(in, admittedValues(true, shapeItems), [](const plat::ArchiveItem& item) {
    return std::optional<plat::Value>(KPLayerItemsArchive::attributesFromArchive(item));
  });
}

void writeTextListBlob(std::ostream& out, const std::optional<plat::Value>& items) {
  kprecord::writeArchive(out, items ? KPLayerItemsArchive::archivedTextList(*items) : std::nullopt);
}

kprecord::Blob readTextListBlob(std::istream& in) {
  // Each list reader admits just its own kind of item, so a text list holds no shape objects and a
  // shape list no text objects.
  return readItemBlob(in, admittedValues(true, false), &KPLayerItemsArchive::textListFromArchive);
}

void writeShapeListBlob(std::ostream& out, const std::optional<plat::Value>& items) {
  kprecord::writeArchive(out, items ? KPLayerItemsArchive::archivedShapeList(*items) : std::nullopt);
}

kprecord::Blob readShapeListBlob(std::istream& in) {
  return readItemBlob(in, admittedValues(false, true), &KPLayerItemsArchive::shapeListFromArchive);
}

}  // namespace kpsteps
