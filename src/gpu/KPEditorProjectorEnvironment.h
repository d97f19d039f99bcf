#pragma once

// The projectors' environment in the running editor: the selection image and
// its overlay switch come from the editor state, the margins from the canvas
// geometry. Once the editor state is gone it answers as the default does.

#include <memory>

#include "gpu/KPFilterProjectorEnvironment.h"

class oZAppData;

class KPEditorProjectorEnvironment : public KPFilterProjectorEnvironment {
 public:
  explicit KPEditorProjectorEnvironment(std::weak_ptr<oZAppData> appData) : appData_(std::move(appData)) {}

  std::shared_ptr<KPMetalImage> selectionTarget() const override;
  void setDoNotShowSelection(bool hide) override;
  Margins canvasMargins() const override;
  // Lifts the wait cover and lets the editor's image view update again, on
  // the main queue.
  void uncoverAfterRun() override;

 private:
  std::weak_ptr<oZAppData> appData_;
};
