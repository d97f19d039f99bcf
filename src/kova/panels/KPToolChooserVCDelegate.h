#pragma once

// What the tool chooser tells once it has left the screen: one pick, or
// that it was closed without one.

#include <memory>

class KPToolChooserVC;
class oZEditFeature;

class KPToolChooserVCDelegate {
 public:
  virtual ~KPToolChooserVCDelegate() = default;
  virtual void toolChooserDidPickCrop(KPToolChooserVC& chooser) = 0;
  virtual void toolChooserDidPickCanvasSize(KPToolChooserVC& chooser) = 0;
  virtual void toolChooserDidPick(KPToolChooserVC& chooser,
                                  const std::shared_ptr<const oZEditFeature>& feature) = 0;
  virtual void toolChooserDidClose(KPToolChooserVC& chooser) = 0;
};
