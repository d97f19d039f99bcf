#pragma once

// A cell of the choosers' grids: an icon drawn as a template (white, or the
// scheme's light colour while selected) above a one-line title, on a
// rounded base. Only the icon turns with the device orientation; the title
// stays upright. The badge `proIcon` is hidden unless a chooser shows it.

#include <memory>

#include "kova/panels/KPIconCaptionCell.h"

class KPToolChooserCell : public KPIconCaptionCell {
 public:
  static constexpr const char* kReuseIdentifier = "KPToolChooserCell";

  const std::shared_ptr<plat::ui::ImageView>& proIcon() const { return proIcon_; }

 protected:
  explicit KPToolChooserCell(plat::Rect frame = {});
  void didMake() override;

 private:
  void setupViews();

  std::shared_ptr<plat::ui::ImageView> proIcon_;
};
