/*
 * Puts a notifier view on a headless screen, changes its size and checks through a recording
 * delegate that each layout pass is reported once, with the bounds already updated.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/ViewController.h"
#include "uikit/KPLayoutSubviewNotifierDelegate.h"
#include "uikit/KPLayoutSubviewNotifierView.h"

using plat::Rect;
using plat::ui::View;

namespace {

class Sizes : public KPLayoutSubviewNotifierDelegate {
 public:
  void layoutSubviews(KPLayoutSubviewNotifierView& view) override { widths.push_back(view.bounds().width()); }
  std::vector<double> widths;
};

}  // namespace

TEST(KPLayoutSubviewNotifierViewTest, TheDelegateHearsEachLayoutPassWithTheNewSize) {
  plat::ui::HeadlessDriver driver{{.size = {300, 200}}};
  auto screen = plat::ui::ViewController::make();
  auto panel = View::make<KPLayoutSubviewNotifierView>(Rect{0, 0, 120, 80});
  auto sizes = std::make_shared<Sizes>();
  panel->setDelegate(sizes);
  screen->view()->addSubview(panel);
  driver.window().setRootViewController(screen);
  // This advance gives the layout a pass at width 120 before the frame changes, so the two widths
  // are recorded one after the other.
  driver.advance(0.1);
  panel->setFrame({0, 0, 160, 80});
  driver.advance(0.1);
  EXPECT_EQ(sizes->widths, (std::vector<double>{120, 160}));
}
