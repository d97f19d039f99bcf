/*
 * Records a layer's placement before and after a change and swaps between the two. Undo and redo
 * share one helper that differs only in which placement it is given. The differences between the
 * two placements also supply the action's name, chosen once at construction, and the longer
 * details text, built on request.
 */
#include "document/KPActionBlendInfo.h"

#include <fmt/format.h>

#include "document/KPActionContext.h"
#include "document/KPActionLayerSteps.h"
#include "document/KPActionRecord.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"

namespace {

// Compares exactly, without a tolerance: an offset going from 10 to 10.001 already counts as a
// geometry change. Opacity and blend mode are left to the caller.
bool geometryDiffers(const oZBlendInfo& a, const oZBlendInfo& b) {
  return a.angle != b.angle || a.offset.x != b.offset.x || a.offset.y != b.offset.y ||
         a.scale.width != b.scale.width || a.scale.height != b.scale.height;
}

// Each later test overwrites the name, so the last difference found wins. A layer both moved and
// set to alpha 0.5 is named "Transparency 50.0%"; if its blend mode changed too, the mode gives
// the name.
std::string nameForChange(const oZBlendInfo& oldInfo, const oZBlendInfo& newInfo) {
  std::string name = "Layer info change";
  if (geometryDiffers(oldInfo, newInfo)) name = "Transform";
  if (oldInfo.alpha != newInfo.alpha)
    name = fmt::format("{} {:2.1f}%", "Transparency", newInfo.alpha * 100.0);
  if (oldInfo.blendMode != newInfo.blendMode)
    name = fmt::format("{} {}", "Blend Mode", oZBlendModeDisplayName(newInfo.blendMode));
  return name;
}

}  // namespace

KPActionBlendInfo::KPActionBlendInfo(const oZBlendInfo& oldInfo, const oZBlendInfo& newInfo,
                                     const KPLayer& layer)
    : KPAction(kBlendInfo, nameForChange(oldInfo, newInfo)),
      layerID_(layer.layerID()),
      oldInfo_(oldInfo),
      newInfo_(newInfo) {}

// Sets the whole placement, not just the parts that differ, so anything altered on the layer
// outside this action is overwritten too. When the layer is not found, nothing happens. The shadow
// flag goes with each placement because the shadow's position depends on it.
void KPActionBlendInfo::place(KPActionContext& context, const oZBlendInfo& info) const {
  const auto layer = kpsteps::stepLayer(context.layerStack(), layerID_, "KPActionBlendInfo::place");
  if (!layer) return;
  layer->setBlendInfo(info);
  layer->setShadowPositionModified(true);
}

int32_t KPActionBlendInfo::undo(KPActionContext& context) {
  place(context, oldInfo_);
  return -1;
}

int32_t KPActionBlendInfo::redo(KPActionContext& context) {
  place(context, newInfo_);
  return -1;
}

// Compares field by field and lists just those that differ, numbers with six decimals: an alpha
// going from 1 to 0.5 reads "Alpha: 1.000000->0.500000".
std::string KPActionBlendInfo::getDetails() const {
  const oZBlendInfo& a = oldInfo_;
  const oZBlendInfo& b = newInfo_;
  std::string changes;
  if (a.angle != b.angle) changes = fmt::format("{}, Angle: {:f}->{:f}", changes, a.angle, b.angle);
  if (a.alpha != b.alpha) changes = fmt::format("{}, Alpha: {:f}->{:f}", changes, a.alpha, b.alpha);
  if (a.blendMode != b.blendMode)
    changes = fmt::format("{}, BlendMode: {}->{}", changes, oZBlendModeDisplayName(a.blendMode),
                          oZBlendModeDisplayName(b.blendMode));
  if (a.offset.x != b.offset.x || a.offset.y != b.offset.y)
    changes = fmt::format("{}, Offset: ({:f},{:f})->({:f},{:f})", changes, a.offset.x, a.offset.y, b.offset.x,
                          b.offset.y);
  if (a.scale.width != b.scale.width || a.scale.height != b.scale.height)
    changes = fmt::format("{}, Scale: ({:f},{:f})->({:f},{:f})", changes, a.scale.width, a.scale.height,
                          b.scale.width, b.scale.height);
  return fmt::format("Blend Info change: Layer ID {}, {}", layerID_, changes);
}

std::string KPActionBlendInfo::getShortDescription() const {
  return fmt::format("BLI: ID - {}", layerID_);
}

bool KPActionBlendInfo::serializeForVersion(std::ostream& out, int32_t version) const {
  KPAction::serializeForVersion(out, version);
  kprecord::writeInt32(out, layerID_);
  oZBlendInfoWrite(oldInfo_, out);
  oZBlendInfoWrite(newInfo_, out);
  return static_cast<bool>(out);
}

bool KPActionBlendInfo::deserializeForVersion(std::istream& in, int32_t version) {
  if (!KPAction::deserializeForVersion(in, version)) return false;
  const auto layerID = kprecord::readInt32(in);
  // The order of the tests is the order of the fields in the record, and evaluation stops at the
  // first failure, so no placement is read after a missing ID.
  if (!layerID || !oZBlendInfoRead(oldInfo_, in) || !oZBlendInfoRead(newInfo_, in)) return false;
  layerID_ = *layerID;
  return true;
}
