#pragma once

// Hands mask packages to the platform's share sheet, subject "Vorandel (X)
// Masks" as the edition names itself. The outcome arrives when the sheet
// closes.

#include "maskscreens/oZMaskExporter.h"
#include "platform/ui/ActivityViewController.h"

class KPMaskGenericExporter : public oZMaskExporter {
 public:
  static constexpr plat::Rect kPopoverSourceRect{100, 40, 44, 44};

  KPMaskGenericExporter() = default;

  bool exportMasks(const std::vector<std::filesystem::path>& packages) override;

  const std::shared_ptr<plat::ui::ActivityViewController>& shareSheet() const { return sheet_; }

 private:
  void finish(const std::string& activityType, bool completed);

  std::shared_ptr<plat::ui::ActivityViewController> sheet_;
};
