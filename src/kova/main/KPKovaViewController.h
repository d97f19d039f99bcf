#pragma once

// What the adjustment-layer editor and the other sections' tools use of the
// Kova main screen: its canvas and scroll view, its context-menu flag, the
// stacks of chrome layers and context-button sets, and the refresh after a
// stack change. The Kova main screen implements it.

#include <functional>
#include <memory>

#include "classic/KPCommonViewController.h"
#include "kova/main/KPContextButtonSet.h"
#include "kova/main/KPScreenUILayer.h"

class KPMetalImageView;
class oZVirtualScrollView;

class KPKovaViewController : public KPCommonViewController {
 public:
  virtual std::shared_ptr<KPMetalImageView> imageView() const = 0;
  virtual std::shared_ptr<oZVirtualScrollView> scrollView() const = 0;
  virtual bool enableContextMenu() const = 0;
  virtual void setEnableContextMenu(bool enable) = 0;
  // Shows the layer's chrome over the one beneath (0.2 s when animated); the
  // completion runs at the end.
  virtual void pushUILayerAnimatedCompletion(KPScreenUILayer layer, bool animated,
                                             std::function<void()> completion) = 0;
  // Brings back the layer beneath; nothing happens when none is pushed.
  virtual void popUILayerAnimatedCompletion(bool animated, std::function<void()> completion) = 0;
  virtual void pushContextButtonsAnimated(KPContextButtonSet set, bool animated) = 0;
  virtual void popContextButtonsAnimated(bool animated) = 0;
  // Refreshes the layer-stack viewer, runs the section's hook and writes the stack.
  virtual void loLayerStackModified() = 0;

 protected:
  KPKovaViewController() = default;
};
