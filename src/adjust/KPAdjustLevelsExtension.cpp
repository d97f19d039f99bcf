/*
 * Adapts the shared levels panel to a levels adjustment: the overrides translate the chooser's
 * channel into the adjustment's own slot and convert between the panel's floats and the stored
 * doubles. On loading, the panel also renders what lies beneath the current layer and keeps that
 * image for the histogram.
 */
#include "adjust/KPAdjustLevelsExtension.h"

#include <array>
#include <vector>

#include "adjust/KPLayerAdjustLevels.h"
#include "core/oZAppData.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"

namespace {

// The adjustment's levels index of each chooser channel (master, red,
// green, blue).
constexpr std::array<size_t, 4> kLevelsIndex{3, 0, 1, 2};

}  // namespace

KPAdjustLevelsExtension::KPAdjustLevelsExtension() : KPLevelsPanel({kHeight, 4, kInner, 92}) {}

void KPAdjustLevelsExtension::viewDidLoad() {
  KPLevelsPanel::viewDidLoad();
  const auto appData = oZAppData::getAppData();
  // Without a stack or layers the image stays null, and histogramImage then returns null.
  if (const auto stack = appData->getLayerStack(); stack && stack->numberOfLayers() > 0)
    mFlattenImage = compositeBeneath(*stack, stack->currentLayerIndex(), kCompositeSide);
}

std::shared_ptr<KPMetalImage> KPAdjustLevelsExtension::compositeBeneath(KPLayerStack& stack, int current,
                                                                        int longestSide) {
  // Holds one entry per index from the top layer down, pushed even for a null layer so that
  // positions stay aligned. With five layers and current 3, hidden[0] belongs to layer 4 and
  // hidden[1] to layer 3.
  std::vector<bool> hidden;
  for (int i = stack.numberOfLayers() - 1; i >= current; --i) {
    const auto layer = stack.layerAtIndex(i);
    hidden.push_back(layer && layer->hidden());
    if (layer) layer->setHidden(true);
  }
  auto flat = stack.getFlattenImageOfSizeIsBlackBackground(longestSide, true);
  size_t k = 0;
  // Walks in the same order as the hiding loop, so each layer gets back its own flag; a layer that
  // was already hidden stays hidden.
  for (int i = stack.numberOfLayers() - 1; i >= current; --i, ++k) {
    if (const auto layer = stack.layerAtIndex(i)) layer->setHidden(hidden[k]);
  }
  return flat;
}

std::optional<int> KPAdjustLevelsExtension::currentChannel() const {
  const auto* levels = dynamic_cast<const KPLayerAdjustLevels*>(adjust().get());
  if (!levels) return std::nullopt;
  return int(levels->currentChannel);
}

KPLevelsPanel::ChannelLevels KPAdjustLevelsExtension::levelsOfChannel(int channel) const {
  const auto* levels = dynamic_cast<const KPLayerAdjustLevels*>(adjust().get());
  if (!levels) return {};
  // The channel must be 0..3, as the table is not range-checked. Master, 0, lands in slot 3;
  // green, 2, lands in slot 1.
  const size_t k = kLevelsIndex[size_t(channel)];
  const KPLevelsTriplate& in = levels->inLevels[k];
  const KPLevelsPair& out = levels->outLevels[k];
  return {float(in.low), float(in.mid), float(in.high), float(out.low), float(out.high)};
}

void KPAdjustLevelsExtension::setLevelsOfChannel(int channel, const ChannelLevels& values) {
  auto* levels = dynamic_cast<KPLayerAdjustLevels*>(adjust().get());
  if (!levels) return;
  const size_t k = kLevelsIndex[size_t(channel)];
  levels->inLevels[k] = {double(values.low), double(values.mid), double(values.high)};
  levels->outLevels[k] = {double(values.outLow), double(values.outHigh)};
}
