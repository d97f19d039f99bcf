#pragma once

// A still of the editor's bottom bars laid over them while a sheet slides
// up or down behind them on a tablet, so that the sheet seems to rise from
// behind the bars. Only the bars' strip of the top-most screen is drawn for
// it. Phones have no bars to cover: there it does nothing. Main thread.

#include <memory>

namespace plat::ui {
class ImageView;
}  // namespace plat::ui

class KPBottomBarsStill {
 public:
  KPBottomBarsStill();

  // Draws the bars as they are now and lays the still over them on the
  // top-most screen.
  void show();
  // Takes the still away.
  void remove();

  const std::shared_ptr<plat::ui::ImageView>& view() const { return view_; }

 private:
  std::shared_ptr<plat::ui::ImageView> view_;
};
