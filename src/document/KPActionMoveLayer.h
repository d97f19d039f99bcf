#pragma once

// A layer moved to another position in the stack (type 5), with the
// placements of all layers before and after (a move may refit them). No
// files belong to it.
//
// Fields after the record head: fromIndex, toIndex; the snapshots before and
// after.

#include "document/KPAction.h"
#include "document/oZBlendInfoSnapShot.h"

class KPActionMoveLayer : public KPAction {
 public:
  KPActionMoveLayer();
  KPActionMoveLayer(int32_t fromIndex, int32_t toIndex, const oZBlendInfoSnapShot& infoOld,
                    const oZBlendInfoSnapShot& infoNew);

  int32_t fromIndex() const { return fromIndex_; }
  int32_t toIndex() const { return toIndex_; }
  const oZBlendInfoSnapShot& snapshotOld() const { return snapshotOld_; }
  const oZBlendInfoSnapShot& snapshotNew() const { return snapshotNew_; }

  int32_t undo(KPActionContext& context) override;
  int32_t redo(KPActionContext& context) override;
  std::string getDetails() const override;
  std::string getShortDescription() const override;
  bool serializeForVersion(std::ostream& out, int32_t version) const override;
  bool deserializeForVersion(std::istream& in, int32_t version) override;

 private:
  void moveAndMark(KPActionContext& context, int32_t from, int32_t to,
                   const oZBlendInfoSnapShot& snapshot) const;

  int32_t fromIndex_ = 0;
  int32_t toIndex_ = 0;
  oZBlendInfoSnapShot snapshotOld_;
  oZBlendInfoSnapShot snapshotNew_;
};
