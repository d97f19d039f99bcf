#pragma once

// A copy of a layer put directly above its source (type 3). Undo removes the
// copy; redo makes it again from its version-0 files, which the action owns.
//
// Fields after the record head: fromID, toID.

#include "document/KPAction.h"

class KPActionDuplicateLayer : public KPAction {
 public:
  KPActionDuplicateLayer();
  KPActionDuplicateLayer(int32_t fromID, int32_t toID);

  int32_t fromID() const { return fromID_; }
  int32_t toID() const { return toID_; }

  int32_t undo(KPActionContext& context) override;
  int32_t redo(KPActionContext& context) override;
  void protect() override;
  void unprotect() override;
  void dispose() override;
  std::string getDetails() const override;
  std::vector<int32_t> layerIDs() const override { return {fromID_, toID_}; }
  std::string getShortDescription() const override;
  bool serializeForVersion(std::ostream& out, int32_t version) const override;
  bool deserializeForVersion(std::istream& in, int32_t version) override;

 private:
  int32_t fromID_ = 0;
  int32_t toID_ = 0;
};
