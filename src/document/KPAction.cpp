/*
 * Rebuilds history actions from a stream and supplies the defaults that concrete actions extend.
 * The factory reads the type code, picks a maker, stamps the code on the new object and lets its
 * virtual reader take the rest of the record. Writing mirrors this: the base puts out code and
 * name, and a subclass appends its own fields after calling it. Both directions must agree field
 * by field, since one misread field shifts everything behind it.
 */
#include "document/KPAction.h"

#include <functional>
#include <istream>
#include <map>
#include <ostream>

#include "document/KPActionBlendInfo.h"
#include "document/KPActionCropImage.h"
#include "document/KPActionDeleteLayer.h"
#include "document/KPActionDuplicateLayer.h"
#include "document/KPActionFilter.h"
#include "document/KPActionImageEdit.h"
#include "document/KPActionImageEditFilter.h"
#include "document/KPActionLayerAdjust.h"
#include "document/KPActionLoadVdl.h"
#include "document/KPActionMergeLayer.h"
#include "document/KPActionMoveLayer.h"
#include "document/KPActionRecord.h"
#include "document/KPActionResizeBase.h"
#include "document/KPActionShapeEdit.h"
#include "document/KPActionTextEdit.h"
#include "document/KPAddLayerAction.h"
#include "platform/foundation/Log.h"

namespace {

template <typename T>
std::shared_ptr<KPAction> make() {
  return std::make_shared<T>();
}

// A new type needs an entry here besides its enum code, or its records cannot be read back. Code 7
// yields a KPActionBlendInfo; 0 or 8 finds no entry and yields null.
std::shared_ptr<KPAction> makeActionOfType(int32_t type) {
  static const std::map<int32_t, std::function<std::shared_ptr<KPAction>()>> makers = {
      {KPAction::kAddLayer, make<KPAddLayerAction>},
      {KPAction::kDeleteLayer, make<KPActionDeleteLayer>},
      {KPAction::kDuplicateLayer, make<KPActionDuplicateLayer>},
      {KPAction::kMergeLayer, make<KPActionMergeLayer>},
      {KPAction::kMoveLayer, make<KPActionMoveLayer>},
      {KPAction::kImageEdit, make<KPActionImageEdit>},
      {KPAction::kBlendInfo, make<KPActionBlendInfo>},
      {KPAction::kCropImage, make<KPActionCropImage>},
      {KPAction::kTextEdit, make<KPActionTextEdit>},
      {KPAction::kResizeBase, make<KPActionResizeBase>},
      {KPAction::kLoadVdl, make<KPActionLoadVdl>},
      {KPAction::kImageEditFilter, make<KPActionImageEditFilter>},
      {KPAction::kFilter, make<KPActionFilter>},
      {KPAction::kShapeEdit, make<KPActionShapeEdit>},
      {KPAction::kLayerAdjust, make<KPActionLayerAdjust>},
  };
  const auto found = makers.find(type);
  return found == makers.end() ? nullptr : found->second();
}

}  // namespace

KPAction::KPAction() = default;

std::shared_ptr<KPAction> KPAction::deserializeActionForVersion(std::istream& in, int32_t version) {
  const auto type = kprecord::readInt32(in);
  if (!type) return nullptr;
  auto action = makeActionOfType(*type);
  if (!action) {
    // Type 0 also has no maker, but it is a known code and so ends reading without a warning.
    if (*type != kNop) plat::logWarning("History record of unknown type {}", *type);
    return nullptr;
  }
  // A default-made action can still carry type 0, and the type's reader never sees the code.
  // Without this line, saving the action again would write 0.
  action->setActionType(*type);
  if (!action->deserializeForVersion(in, version)) {
    plat::logWarning("History record of type {} is cut short or damaged", *type);
    return nullptr;
  }
  return action;
}

int32_t KPAction::undo(KPActionContext& /*context*/) {
  return -1;
}

int32_t KPAction::redo(KPActionContext& /*context*/) {
  return -1;
}

// Stream errors stick, so the one test at the end covers both writes.
bool KPAction::serializeForVersion(std::ostream& out, int32_t /*version*/) const {
  kprecord::writeInt32(out, actionType_);
  kprecord::writeName(out, actionName_);
  return static_cast<bool>(out);
}

bool KPAction::deserializeForVersion(std::istream& in, int32_t /*version*/) {
  auto name = kprecord::readName(in);
  if (!name) return false;
  actionName_ = std::move(*name);
  return true;
}
