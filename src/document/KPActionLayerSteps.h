#pragma once

// The steps that many document actions share: re-creating a layer from its
// ID, edit sequence and placement, replacing attributes, the change marks,
// the file operations on one version of a layer's files, and keeping the
// current layer index inside the stack.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string_view>

#include "document/KPActionRecord.h"
#include "document/oZBlendInfo.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Value.h"

class KPLayer;
class KPLayerStack;

namespace kpsteps {

// A layer carrying only the ID, the sequence and the placement; nothing read.
std::shared_ptr<KPLayer> makeLayerRecord(int32_t layerID, int32_t editSequence, const oZBlendInfo& info);
// Files (the newest versions up to its sequence), then attributes.
void readLayer(KPLayer& layer);

// The attributes become a copy of `stored`; empty when it is absent or no
// dictionary.
void replaceAttributes(KPLayer& layer, const std::optional<plat::Value>& stored);
// Pixels changed: cast shadow to rebuild, thumbnail to redraw.
void markPixelsChanged(KPLayer& layer);

// File operations on (layerID, editSequence) in the current session folder.
void hideFiles(int32_t layerID, int32_t editSequence);
void unhideAllFiles();
void deleteFiles(int32_t layerID, int32_t editSequence);
void deleteImageAndMask(int32_t layerID, int32_t editSequence);

// The index of the layer a step works on. A step whose layer is missing is
// out of step with the stack: that is reported as a broken invariant (naming
// `step`) and -1 answered, so the step changes nothing.
int indexOfStepLayer(const KPLayerStack& stack, int32_t layerID, std::string_view step);
std::shared_ptr<KPLayer> stepLayer(const KPLayerStack& stack, int32_t layerID, std::string_view step);

void makeCurrent(KPLayerStack& stack, const std::shared_ptr<KPLayer>& layer);
// An index outside the stack (after an action whose layers were missing)
// is brought back inside; 0 for an empty stack.
void keepCurrentLayerValid(KPLayerStack& stack);

// The value types the blob readers admit: arrays, dictionaries, numbers and
// strings, plus text and shape items as asked.
plat::KeyedUnarchiver::Options admittedValues(bool textItems, bool shapeItems);

// Blobs of attribute dictionaries and of item lists keep the texts and
// shapes as item objects (KPLayerItemsArchive). A blob that does not decode
// reads as absent; a damaged text list inside attributes is dropped from
// them, a damaged shape alone.
void writeAttributesBlob(std::ostream& out, const std::optional<plat::Value>& attributes);
kprecord::Blob readAttributesBlob(std::istream& in, bool shapeItems);
void writeTextListBlob(std::ostream& out, const std::optional<plat::Value>& items);
kprecord::Blob readTextListBlob(std::istream& in);
void writeShapeListBlob(std::ostream& out, const std::optional<plat::Value>& items);
kprecord::Blob readShapeListBlob(std::istream& in);

}  // namespace kpsteps
