#pragma once

// The links from the layer panel and the classic screen to neighbours that
// live in other subsystems: the adjustment chooser and editor, the colour
// matcher, the mask library's items and the selection view. Each neighbour installs its link when it
// starts; until one is installed, a request is refused with a log line and
// the caller goes on as if the user had backed out, so nothing is faked.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

class KPLayer;
class KPLayerAdjustSelectorDelegate;
class KPMetalImage;
class KPSelectionBrushView;
class oZImage8Bit;

class KPLayerNeighbours {
 public:
  // Slides the adjustment chooser in; it answers the delegate.
  using AdjustSelectorPresenter = std::function<void(std::weak_ptr<KPLayerAdjustSelectorDelegate>)>;
  // Opens the adjustment editor on an adjustment layer.
  using AdjustEditorOpener = std::function<void(const std::shared_ptr<KPLayer>&)>;
  using AdjustEditorActive = std::function<bool()>;
  // Adds an adjustment layer of a kind through its editor; `closed` runs when
  // the editor has gone.
  using AdjustLayerAdder = std::function<void(uint64_t type, std::function<void()> closed)>;
  // Recolours `source` into `output` so that its colour distribution matches
  // `target`'s; whether it did.
  using HistogramMatcher = std::function<bool(const std::shared_ptr<KPMetalImage>& source,
                                              const std::shared_ptr<KPMetalImage>& target,
                                              const std::shared_ptr<KPMetalImage>& output)>;
  // A mask-library item: its full image and its 8-bit mask.
  struct MaskItem {
    plat::graphics::Image image;
    std::shared_ptr<oZImage8Bit> mask;
  };
  using MaskItemLoader = std::function<std::optional<MaskItem>(int32_t index)>;
  using SelectionViewMaker = std::function<std::shared_ptr<KPSelectionBrushView>(plat::Rect frame)>;

  static void setAdjustSelectorPresenter(AdjustSelectorPresenter presenter);
  static void setAdjustEditorOpener(AdjustEditorOpener opener);
  static void setAdjustEditorActive(AdjustEditorActive active);
  static void setAdjustLayerAdder(AdjustLayerAdder adder);
  static void setHistogramMatcher(HistogramMatcher matcher);
  static void setMaskItemLoader(MaskItemLoader loader);
  static void setSelectionViewMaker(SelectionViewMaker maker);
  // Drops every link (tests).
  static void reset();

  // False (and a log line) when there is no chooser.
  static bool slideInAdjustSelector(std::weak_ptr<KPLayerAdjustSelectorDelegate> delegate);
  static bool editAdjustmentLayer(const std::shared_ptr<KPLayer>& layer);
  // False (and a log line) when there is no adjustment editor.
  static bool addAdjustmentLayer(uint64_t type, std::function<void()> closed);
  static bool isAdjustEditorActive();
  static bool hasHistogramMatcher();
  static bool matchHistogram(const std::shared_ptr<KPMetalImage>& source,
                             const std::shared_ptr<KPMetalImage>& target,
                             const std::shared_ptr<KPMetalImage>& output);
  // Empty (and a log line) without a library or without that item.
  static std::optional<MaskItem> maskLibraryItem(int32_t index);
  // Null (and a log line) when there is no selection view.
  static std::shared_ptr<KPSelectionBrushView> makeSelectionView(plat::Rect frame);
};
