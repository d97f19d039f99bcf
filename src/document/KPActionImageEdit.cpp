/*
 * Steps a layer between two stored versions of its pixels by changing its edit sequence and
 * re-reading its files; no pixels are held in memory here. Undo and redo share rereadLayer, which
 * finds the layer by ID, sets sequence and placement and reads the image, and then they bake the
 * saved filter, activate the adjustment parameters and redraw. Hiding and deleting files go by ID
 * and sequence alone, so they need no layer in the stack.
 */
#include "document/KPActionImageEdit.h"

#include <fmt/format.h>

#include "document/KPActionContext.h"
#include "document/KPActionLayerSteps.h"
#include "document/KPActionRecord.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"

namespace {

constexpr const char* kDefaultName = "Image edit";

std::string nameOrDefault(const std::optional<std::string>& name) {
  return name && !name->empty() ? *name : kDefaultName;
}

}  // namespace

KPActionImageEdit::KPActionImageEdit() : KPActionImageEdit(kImageEdit) {}

KPActionImageEdit::KPActionImageEdit(int32_t type) : KPAction(type, kDefaultName) {}

KPActionImageEdit::KPActionImageEdit(const KPLayer& layer, const oZBlendInfo& oldInfo,
                                     const oZBlendInfo& newInfo, const std::optional<std::string>& name)
    : KPActionImageEdit(kImageEdit, layer, oldInfo, newInfo, name) {}

// Copies the ID and sequence instead of holding the layer, so the layer must already carry its
// raised sequence when the action is built.
KPActionImageEdit::KPActionImageEdit(int32_t type, const KPLayer& layer, const oZBlendInfo& oldInfo,
                                     const oZBlendInfo& newInfo, const std::optional<std::string>& name)
    : KPAction(type, nameOrDefault(name)),
      layerID_(layer.layerID()),
      editSequence_(layer.editSequence()),
      oldInfo_(oldInfo),
      newInfo_(newInfo) {}

// With editSequence_ 5, undo reads at sequence 4 and redo at 5. The sequence must be set before
// deserialize, which picks the files by it.
std::shared_ptr<KPLayer> KPActionImageEdit::rereadLayer(KPActionContext& context, bool before) const {
  auto layer = kpsteps::stepLayer(context.layerStack(), layerID_, "KPActionImageEdit::rereadLayer");
  if (!layer) return nullptr;
  layer->setEditSequence(before ? editSequence_ - 1 : editSequence_);
  layer->setBlendInfo(before ? oldInfo_ : newInfo_);
  kpsteps::markPixelsChanged(*layer);
  layer->deserialize();
  context.resetMaskHistory();
  return layer;
}

int32_t KPActionImageEdit::undo(KPActionContext& context) {
  const auto layer = rereadLayer(context, true);
  if (!layer) return layerID_;
  context.bakeSavedFilter(*layer);
  context.activateAdjustParams(*layer);
  layer->drawCompletedOnLayer();
  // Undo also selects the layer; redo leaves the current index as it is.
  kpsteps::makeCurrent(context.layerStack(), layer);
  return layerID_;
}

int32_t KPActionImageEdit::redo(KPActionContext& context) {
  const auto layer = rereadLayer(context, false);
  if (!layer) return layerID_;
  context.bakeSavedFilter(*layer);
  context.activateAdjustParams(*layer);
  layer->drawCompletedOnLayer();
  return layerID_;
}

void KPActionImageEdit::protect() {
  kpsteps::hideFiles(layerID_, editSequence_);
}

// Not limited to this action's files: whatever other actions have hidden comes back too.
void KPActionImageEdit::unprotect() {
  kpsteps::unhideAllFiles();
}

void KPActionImageEdit::dispose() {
  kpsteps::deleteImageAndMask(layerID_, editSequence_);
}

std::string KPActionImageEdit::getDetails() const {
  return fmt::format("Edit layer : ID {}, sequence {}", layerID_, editSequence_);
}

std::string KPActionImageEdit::getShortDescription() const {
  const auto files = kpsteps::makeLayerRecord(layerID_, editSequence_, {});
  return fmt::format("EDT : ID - {}, ES - {}, I - {}, M - {}", layerID_, editSequence_,
                     files->hasImage() ? "Y" : "N", files->hasMask() ? "Y" : "N");
}

bool KPActionImageEdit::serializeForVersion(std::ostream& out, int32_t version) const {
  KPAction::serializeForVersion(out, version);
  kprecord::writeInt32(out, layerID_);
  kprecord::writeInt32(out, editSequence_);
  oZBlendInfoWrite(oldInfo_, out);
  oZBlendInfoWrite(newInfo_, out);
  // The stream keeps its failure state, so this one test covers the writes above, the base class's
  // included.
  return static_cast<bool>(out);
}

bool KPActionImageEdit::deserializeForVersion(std::istream& in, int32_t version) {
  if (!KPAction::deserializeForVersion(in, version)) return false;
  const auto layerID = kprecord::readInt32(in);
  const auto editSequence = kprecord::readInt32(in);
  if (!layerID || !editSequence || !oZBlendInfoRead(oldInfo_, in) || !oZBlendInfoRead(newInfo_, in))
    return false;
  // The ID and sequence are assigned only after both placements have been read, so a short record
  // leaves these two unchanged.
  layerID_ = *layerID;
  editSequence_ = *editSequence;
  return true;
}
