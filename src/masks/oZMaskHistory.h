#pragma once

// The mask history of the layer being masked, owned by the editor state and
// replaced by an empty one when a project unloads. So far it answers where
// the start mask of the open session lives; the steps and their files come
// with the mask tools.

#include <cstdint>
#include <filesystem>
#include <optional>

class oZMaskHistory {
 public:
  static constexpr const char* kStartMaskFileName = "startMask.pic";
  static constexpr const char* kHistoryFileName = "maskHistory";
  static constexpr int32_t kNoLayer = -1;

  // The start-mask file in the current session folder (or the redirect
  // folder while one is set); none while no session is open.
  std::optional<std::filesystem::path> getStartMakFilePath() const;

  // Empties the history: deletes the step files ("mask...mask") of the
  // current session folder, the "maskHistory" file and the start mask.
  // Nothing is deleted while no session is open.
  void resetHistory();

  // The layer whose mask is being edited (set by the mask tools), else kNoLayer.
  int32_t editingMaskLayerID() const { return editingMaskLayerID_; }
  void setEditingMaskLayerID(int32_t layerID) { editingMaskLayerID_ = layerID; }

 private:
  int32_t editingMaskLayerID_ = kNoLayer;
};
