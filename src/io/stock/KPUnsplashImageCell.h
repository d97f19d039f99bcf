#pragma once

// A stock grid cell that also credits the photographer along its bottom
// edge; tapping the credit opens the photographer's page once it is known.

#include <optional>
#include <string>

#include "io/stock/KPPixabayImageCell.h"

namespace plat::ui {
class Button;
}

class KPUnsplashImageCell : public KPPixabayImageCell {
 public:
  static constexpr double kCreditHeight = 20;

  const std::shared_ptr<plat::ui::Button>& creditNameButton() const { return creditNameButton_; }
  const std::optional<std::string>& creditLink() const { return creditLink_; }
  void setCreditNameLink(const std::string& name, std::optional<std::string> link);
  void linkClicked();

 protected:
  explicit KPUnsplashImageCell(plat::Rect frame = {}) : KPPixabayImageCell(frame) {}
  void didMake() override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<plat::ui::Button> creditNameButton_;
  std::optional<std::string> creditLink_;
};
