/*
 * Reduces a list of layers to the traits that decide which blend program fits, and compares two
 * such reductions. The constructor reads each layer once and keeps plain values, so a state does
 * not hold on to the layers.
 */
#include "gpu/KPMLBShaderCompilationState.h"

#include "document/KPLayer.h"
#include "gpu/KPLayerAdjust.h"

KPMLBShaderCompilationState::KPMLBShaderCompilationState(const std::vector<std::shared_ptr<KPLayer>>& layers,
                                                         int currentLayer,
                                                         const oZBlendInfo& identityBlendInfo, bool maskValid,
                                                         const std::vector<bool>& pixelAligned,
                                                         bool maskPixelAligned)
    : numberOfLayers_(int64_t(layers.size())),
      currentLayer_(currentLayer),
      maskValid_(maskValid),
      maskPixelAligned_(maskPixelAligned) {
  for (size_t i = 0; i < layers.size(); ++i) {
    const oZBlendInfo& info = layers[i]->blendInfo();
    // Entries past the end of `pixelAligned` count as not aligned: three layers with the flags
    // {true} give true, false, false.
    blendInfos_.push_back({info.blendMode, oZBlendInfoSameGeometry(info, identityBlendInfo),
                           i < pixelAligned.size() && pixelAligned[i]});
    const auto adjustment = KPLayerAdjust::adjustmentForLayer(*layers[i]);
    // Type 0 stands for a layer without an adjustment, which keeps layerTypes_ index for index in
    // step with blendInfos_.
    layerTypes_.push_back(adjustment ? adjustment->type() : 0);
  }
}

bool KPMLBShaderCompilationState::isEqualTo(const KPMLBShaderCompilationState& other) const {
  if (maskValid_ && currentLayer_ != other.currentLayer_) return false;
  // Equal layer counts must be established before the loop below, which indexes the other state's
  // blendInfos_ with this state's indices.
  if (numberOfLayers_ != other.numberOfLayers_ || layerTypes_ != other.layerTypes_ ||
      maskPixelAligned_ != other.maskPixelAligned_)
    return false;
  for (size_t i = 0; i < blendInfos_.size(); ++i) {
    if (blendInfos_[i].blendMode != other.blendInfos_[i].blendMode ||
        blendInfos_[i].isBlendInfoIdentity != other.blendInfos_[i].isBlendInfoIdentity ||
        blendInfos_[i].isPixelAligned != other.blendInfos_[i].isPixelAligned)
      return false;
  }
  return true;
}
