#pragma once

// One committed change of the document, as the history keeps it: a type
// code, a display name, and enough small values (layer IDs, edit sequences,
// placements, attribute dictionaries) to undo and redo the change from the
// session's layer files. Pixels are never held: a pixel edit is written as a
// new version of the layer's files before its action is recorded.
//
// Record in "historyFile": int32 type code, the name (int32 byte length, the
// UTF-8 bytes, a zero byte), then the type's own fields (KPActionRecord.h).
// Records carry no overall length, so the factory must know every type.
//
// Used on the main thread only.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class KPActionContext;

class KPAction {
 public:
  // Type codes; a record with any other code ends reading.
  enum Type : int32_t {
    kNop = 0,
    kAddLayer = 1,
    kDeleteLayer = 2,
    kDuplicateLayer = 3,
    kMergeLayer = 4,
    kMoveLayer = 5,
    kImageEdit = 6,
    kBlendInfo = 7,
    kCropImage = 11,
    kTextEdit = 12,
    kResizeBase = 15,
    kLoadVdl = 16,
    kImageEditFilter = 17,
    kFilter = 18,
    kShapeEdit = 22,
    kLayerAdjust = 23,
  };

  // Type 0, name "NOP".
  KPAction();
  virtual ~KPAction() = default;
  KPAction(const KPAction&) = delete;
  KPAction& operator=(const KPAction&) = delete;

  // Reads one record. Nothing for type 0, an unknown type, or a record that
  // is cut short or damaged (then the stream position is undefined and
  // nothing after it can be found).
  static std::shared_ptr<KPAction> deserializeActionForVersion(std::istream& in, int32_t version);

  int32_t actionType() const { return actionType_; }
  void setActionType(int32_t type) { actionType_ = type; }
  const std::string& actionName() const { return actionName_; }
  void setActionName(std::string name) { actionName_ = std::move(name); }

  // Restore the document as before / after the change. Some types answer the
  // ID of the layer they changed, the others -1; the history ignores it.
  virtual int32_t undo(KPActionContext& context);
  virtual int32_t redo(KPActionContext& context);
  // Version files this action needs get ".hidden" appended while other
  // actions are disposed of; unprotect renames every hidden file of the
  // session folder back; dispose deletes the files only this action needs.
  virtual void protect() {}
  virtual void unprotect() {}
  virtual void dispose() {}
  // The layers the action names, present in the stack or not.
  virtual std::vector<int32_t> layerIDs() const { return {}; }
  virtual std::string getDetails() const { return "Nothing done"; }
  virtual std::string getShortDescription() const { return "NOP"; }

  // The record: the common head, then the type's fields.
  virtual bool serializeForVersion(std::ostream& out, int32_t version) const;
  // After the type code: the name, then the type's fields. False when the
  // record is cut short or damaged.
  virtual bool deserializeForVersion(std::istream& in, int32_t version);

 protected:
  KPAction(int32_t type, std::string name) : actionType_(type), actionName_(std::move(name)) {}

 private:
  int32_t actionType_ = kNop;
  std::string actionName_ = "NOP";
};
