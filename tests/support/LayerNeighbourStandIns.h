#pragma once

// Stand-ins for the neighbours the layer panel and the classic screen link
// to before those exist: a colour matcher that takes the target's colours
// outright (stretched over the source, the source's alpha kept), a
// selection view that records what it was asked, and an adjustment chooser
// that answers with a kind given in advance (or is dismissed).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classic/layers/KPLayerAdjustSelectorDelegate.h"
#include "classic/layers/KPLayerNeighbours.h"
#include "classic/layers/KPSelectionBrushView.h"
#include "gpu/KPMetalImage.h"
#include "platform/ui/View.h"

namespace testsupport {

class RecordingSelectionView : public KPSelectionBrushView {
 public:
  explicit RecordingSelectionView(plat::Rect frame) : view_(plat::ui::View::make<plat::ui::View>(frame)) {
    view_->setAccessibilityIdentifier("selectionView");
  }
  std::shared_ptr<plat::ui::View> view() override { return view_; }
  void revertToOldTarget() override { calls.push_back("revert"); }
  void undo() override { calls.push_back("undo"); }
  void redo() override { calls.push_back("redo"); }
  void brushParamsChanged() override { calls.push_back("brush"); }

  std::vector<std::string> calls;

 private:
  std::shared_ptr<plat::ui::View> view_;
};

// Installs the stand-ins for one test and removes them again.
struct LayerNeighbourStandIns {
  LayerNeighbourStandIns() {
    KPLayerNeighbours::setHistogramMatcher([this](const std::shared_ptr<KPMetalImage>& source,
                                                  const std::shared_ptr<KPMetalImage>& target,
                                                  const std::shared_ptr<KPMetalImage>& output) {
      ++matches;
      output->copyImageWaitUntilCompleted(target, true);
      output->copyChannelsChannelsWaitUntilCompleted(source, 8, true);
      return true;
    });
    KPLayerNeighbours::setSelectionViewMaker([this](plat::Rect frame) {
      selectionView = std::make_shared<RecordingSelectionView>(frame);
      return std::static_pointer_cast<KPSelectionBrushView>(selectionView);
    });
    KPLayerNeighbours::setAdjustSelectorPresenter(
        [this](std::weak_ptr<KPLayerAdjustSelectorDelegate> delegate) {
          const auto asker = delegate.lock();
          if (!asker) return;
          if (adjustmentAnswer)
            asker->layerAdjustmentSelectedWithType(*adjustmentAnswer);
          else
            asker->layerAdjustmentDismissed();
        });
  }
  ~LayerNeighbourStandIns() { KPLayerNeighbours::reset(); }
  LayerNeighbourStandIns(const LayerNeighbourStandIns&) = delete;
  LayerNeighbourStandIns& operator=(const LayerNeighbourStandIns&) = delete;

  int matches = 0;
  std::shared_ptr<RecordingSelectionView> selectionView;
  std::optional<uint64_t> adjustmentAnswer;
};

}  // namespace testsupport
