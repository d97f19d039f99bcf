#pragma once

// A new version of one layer's pixels that took text, shapes or a saved
// filter into the pixels (type 17): as type 6, plus the attribute dictionary
// the layer had before, which undo puts back.
//
// The texts and shapes the dictionary lists are the ones the step merged:
// undo draws them again over the old pixels, redo drops them. A list the
// dictionary leaves out was not merged: the layer keeps it as it is, drawn
// over whichever pixels come back.
//
// Fields after the record head: those of type 6, then the attributes blob.

#include "document/KPActionImageEdit.h"
#include "platform/foundation/Value.h"

class KPActionImageEditFilter : public KPActionImageEdit {
 public:
  KPActionImageEditFilter();
  // An absent dictionary is kept as an empty one.
  KPActionImageEditFilter(const KPLayer& layer, const std::optional<plat::Value>& attributes,
                          const oZBlendInfo& oldInfo, const oZBlendInfo& newInfo,
                          const std::optional<std::string>& name = std::nullopt);

  const std::optional<plat::Value>& attributes() const { return attributes_; }
  void setAttributes(std::optional<plat::Value> attributes) { attributes_ = std::move(attributes); }

  int32_t undo(KPActionContext& context) override;
  int32_t redo(KPActionContext& context) override;
  bool serializeForVersion(std::ostream& out, int32_t version) const override;
  bool deserializeForVersion(std::istream& in, int32_t version) override;

 private:
  // Whether the recorded dictionary lists items under `key`.
  bool merged(const char* key) const;
  static void drawItems(KPActionContext& context, KPLayer& layer);

  std::optional<plat::Value> attributes_;
};
