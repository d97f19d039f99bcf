/*
 * Tests the strip of crop ratios inside the crop fixture's window: its table of entries, the
 * layout of a cell, the thumbnails and the selection. A photo given to the strip is scaled on a
 * worker and reaches the cells some frames later, so tests that need a thumbnail first wait for
 * it. Cells are reached by scrolling the strip to them, which means that looking at one cell moves
 * the others.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CropFixture.h"
#include "core/oZUtility.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "support/FramesUntil.h"
#include "transform/KPCropRatioCell.h"
#include "transform/KPCropRatioView.h"

using plat::Rect;
using plat::ui::IndexPath;

namespace {

// Keeps the chosen entries in order, so a test can tell a silent change from a reported one.
class RecordingRatioDelegate : public KPCropRatioDelegate {
 public:
  void cropAspectSelected(const KPAspectInfo& info) override { chosen.push_back(info); }
  std::vector<KPAspectInfo> chosen;
};

}  // namespace

class CropRatioViewTest : public CropFixture {
 protected:
  void SetUp() override {
    CropFixture::SetUp();
    strip->setDelegate(delegate);
    root->view()->addSubview(strip);
    settle(plat::ui::HeadlessDriver::kFrame);
  }

  // Lets frames pass until the first cell shows a thumbnail.
  bool thumbnailArrives() {
    // The worker's time is not fixed, so frames are run until the image is there and not for a set
    // time. Each try scrolls the strip back to its first cell.
    return testsupport::framesUntil([&] { return !visibleCell(0)->imageView()->image().isEmpty(); },
                                    [&] { settle(plat::ui::HeadlessDriver::kFrame); });
  }
  // Scrolls without animation and runs one frame, so that the strip has laid out the cell before
  // it is asked for. The result is null if there is no such cell. A cell fetched earlier may have
  // left the screen after this call.
  std::shared_ptr<KPCropRatioCell> visibleCell(int64_t item) {
    strip->collectionView()->scrollToItemAtIndexPathAtScrollPositionAnimated(
        IndexPath::forItemInSection(item, 0), plat::ui::ScrollPositionLeft, false);
    settle(plat::ui::HeadlessDriver::kFrame);
    return std::dynamic_pointer_cast<KPCropRatioCell>(
        strip->collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(item, 0)));
  }

  std::shared_ptr<RecordingRatioDelegate> delegate = std::make_shared<RecordingRatioDelegate>();
  std::shared_ptr<KPCropRatioView> strip = plat::ui::View::make<KPCropRatioView>(Rect{0, 200, 375, 100});
};

TEST_F(CropRatioViewTest, TheEntriesAreTheFixedTableInOrder) {
  struct Row {
    const char* label;
    double width;
    double height;
    int type;
    std::optional<std::string> icon;
  };
  // Type 0 entries are plain ratios, labelled by their terms and without an icon. Type 1 entries
  // are named sizes with an icon. Order matters, since the other tests pick entries by index: 6 is
  // 16 : 9, and 12 and 16 are both "Profile".
  const std::vector<Row> table{
      {"- : -", 0, 0, 0, {}},
      {"1 : 1", 1, 1, 0, {}},
      {"5 : 4", 5, 4, 0, {}},
      {"4 : 3", 4, 3, 0, {}},
      {"3 : 2", 3, 2, 0, {}},
      {"16 : 10", 16, 10, 0, {}},
      {"16 : 9", 16, 9, 0, {}},
      {"4 : 5", 4, 5, 0, {}},
      {"3 : 4", 3, 4, 0, {}},
      {"2 : 3", 2, 3, 0, {}},
      {"10 : 16", 10, 16, 0, {}},
      {"9 : 16", 9, 16, 0, {}},
      {"Profile", 320, 320, 1, "aspectInstagram"},
      {"Landscape", 1080, 566, 1, "aspectInstagram"},
      {"Portrait", 1080, 1350, 1, "aspectInstagram"},
      {"Square", 1080, 1080, 1, "aspectInstagram"},
      {"Profile", 2048, 2048, 1, "aspectFacebook"},
      {"Cover", 2037, 754, 1, "aspectFacebook"},
      {"Page", 1958, 745, 1, "aspectFacebook"},
      {"Group", 1640, 922, 1, "aspectFacebook"},
      {"Profile", 400, 400, 1, "aspectTwitter"},
      {"Header", 1500, 500, 1, "aspectTwitter"},
      {"Profile", 800, 800, 1, "aspectYouTube"},
      {"Cover", 2560, 1440, 1, "aspectYouTube"},
      {"Thumbnail", 1280, 720, 1, "aspectYouTube"},
      {"Profile", 400, 400, 1, "aspectLinkedin"},
      {"Cover", 1584, 396, 1, "aspectLinkedin"},
      {"Profile", 600, 600, 1, "aspectPinterest"},
      {"Cover", 800, 450, 1, "aspectPinterest"},
      {"Profile", 500, 500, 1, "aspectWhatsApp"},
      {"Profile", 128, 128, 1, "aspectTumblr"},
      {"Header", 3000, 1055, 1, "aspectTumblr"},
  };
  const auto& ratios = strip->ratios();
  // The sizes must match before the loop, which reads both lists by the same index.
  ASSERT_EQ(ratios.size(), table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    const auto& entry = ratios[i];
    const auto& row = table[i];
    EXPECT_EQ(entry.label(), row.label) << i;
    EXPECT_EQ(entry.width(), row.width) << i;
    EXPECT_EQ(entry.height(), row.height) << i;
    EXPECT_EQ(entry.aspectType(), row.type) << i;
    EXPECT_EQ(entry.icon(), row.icon) << i;
    // Ratio entries carry no name: their label is made from the terms.
    EXPECT_EQ(entry.name().has_value(), row.type == 1) << i;
    if (row.icon) {
      // Checks that the icon's name leads to an image, since a wrong name would still equal the
      // table's text.
      EXPECT_TRUE(oZUtility::imageNamed(*row.icon)) << *row.icon;
    }
  }
}

TEST_F(CropRatioViewTest, WithoutAPhotoCellsStillShowTheirLabelsAndIcons) {
  // One of each kind: the free entry, a ratio, and two sizes that share a name but not an icon.
  for (const int64_t item : {0, 6, 12, 16}) {
    auto cell = visibleCell(item);
    ASSERT_TRUE(cell) << item;
    const auto& entry = strip->ratios()[static_cast<size_t>(item)];
    EXPECT_EQ(cell->label()->text(), entry.label()) << item;
    EXPECT_TRUE(cell->imageView()->image().isEmpty()) << item;
    EXPECT_EQ(cell->iconView()->alpha(), entry.icon() ? 1.0 : 0.0) << item;
    EXPECT_EQ(cell->iconView()->image().isEmpty(), !entry.icon()) << item;
  }
  // The two "Profile" entries differ by icon and size, and their cells show it.
  const auto instagram = visibleCell(12);
  // The icon is fetched before the strip scrolls on to item 16, because the cell may then be
  // reused for another entry.
  const auto instagramIcon = instagram->iconView()->image();
  const auto facebook = visibleCell(16);
  EXPECT_EQ(facebook->label()->text(), "Profile");
  EXPECT_NE(facebook->iconView()->image(), instagramIcon);

  // Names are shown in the user's language; ratios stay as they are.
  plat::setLocalizationTable({{"Profile", "Profil"}});
  // The strip is not rebuilt after the table changes, so the label must be looked up when it is
  // asked for.
  EXPECT_EQ(strip->ratios()[16].label(), "Profil");
  EXPECT_EQ(strip->ratios()[6].label(), "16 : 9");
  // The table is shared by the whole program, so it is emptied again for the tests that follow.
  plat::setLocalizationTable({});
}

TEST_F(CropRatioViewTest, ThumbnailsTakeTheEntrysProportionsInsideTheirFrame) {
  auto cell = plat::ui::View::make<KPCropRatioCell>(Rect{0, 0, 90, 90});
  // The image frame is (5, 5, 80, 60) of the cell; wide entries are letterboxed, tall ones pillarboxed.
  struct Case {
    KPAspectInfo info;
    Rect expected;
  };
  // The frame's own ratio is 80 / 60, about 1.33. A wider entry keeps the width: 1584 by 396 is 4
  // to 1, so it is 20 high and starts at (60 - 20) / 2 = 20. A taller one keeps the height: 9 by
  // 16 is 33.75 wide. The free entry has no ratio, and its zeros must give the whole frame.
  const std::vector<Case> cases{
      {{0, 0}, {0, 0, 80, 60}},
      {{2037, 754, 1, "Cover"}, {0, 30 - 80 * 754.0 / 2037 / 2, 80, 80 * 754.0 / 2037}},
      {{1584, 396, 1, "Cover"}, {0, 20, 80, 20}},
      {{9, 16}, {40 - 33.75 / 2, 0, 33.75, 60}},
      {{4, 3}, {0, 0, 80, 60}},
  };
  for (const auto& c : cases) {
    cell->setAspectInfo(c.info);
    EXPECT_EQ(cell->imageBackground()->frame(), (Rect{5, 5, 80, 60}));
    // This frame is relative to the image background, so a full picture starts at 0 and not at 5.
    const Rect frame = cell->imageView()->frame();
    EXPECT_NEAR(frame.x(), c.expected.x(), 1e-9) << c.info.label();
    EXPECT_NEAR(frame.y(), c.expected.y(), 1e-9) << c.info.label();
    EXPECT_NEAR(frame.width(), c.expected.width(), 1e-9) << c.info.label();
    EXPECT_NEAR(frame.height(), c.expected.height(), 1e-9) << c.info.label();
  }
}

// A camera's photo is scaled down for the cells on a worker: setting it
// returns to the main loop before the thumbnail is made, and of two photos
// set in a row the later one's thumbnail is the one the cells keep.
TEST_F(CropRatioViewTest, ALargePhotosThumbnailIsMadeOffTheMainLoop) {
  const auto& shown = strip->collectionView()->visibleCells();
  // Without a visible cell the loop below would check nothing and pass.
  ASSERT_FALSE(shown.empty());
  strip->setCropImage(makePhoto(3000, 2000));
  // No frame has run since the photo was set, so an image here could come just from scaling inside
  // the call.
  for (const auto& cell : shown) {
    EXPECT_TRUE(std::dynamic_pointer_cast<KPCropRatioCell>(cell)->imageView()->image().isEmpty())
        << "the photo was scaled on the main loop";
  }
  strip->setCropImage(makePhoto(2000, 3000));
  ASSERT_TRUE(thumbnailArrives());
  // Leaves time for the first photo's thumbnail to arrive late, when it must not replace the
  // second one's.
  settle(0.5);
  for (const int64_t item : {0, 3}) {
    const auto& thumbnail = visibleCell(item)->imageView()->image();
    // The longer side becomes 256, so 2000 by 3000 gives 256 * 2 / 3, rounded to 171 wide. The
    // first photo would give 171 as its height, so the size tells which one is shown.
    EXPECT_EQ(thumbnail.pixelWidth(), 171) << item;
    EXPECT_EQ(thumbnail.pixelHeight(), KPCropRatioView::kThumbnailSide) << item;
  }
  // The size reported is that of the full photo, not of its thumbnail.
  EXPECT_EQ(strip->cropImageSize(), (plat::Size{2000, 3000}));
}

TEST_F(CropRatioViewTest, ATouchedCellIsReportedAndResetReturnsToFreeSilently) {
  EXPECT_EQ(strip->selectedAspect(), strip->ratios()[0]);
  strip->setCropImage(makePhoto(400, 300));
  // The cells show a small copy of the photo, never the full one.
  ASSERT_TRUE(thumbnailArrives());
  const auto& thumbnail = visibleCell(0)->imageView()->image();
  EXPECT_EQ(thumbnail.pixelWidth(), KPCropRatioView::kThumbnailSide);
  // The photo is 4 to 3, so a width of 256 gives a height of 192.
  EXPECT_EQ(thumbnail.pixelHeight(), 192);

  auto cell = visibleCell(6);
  driver->tapView(*cell);
  ASSERT_EQ(delegate->chosen.size(), 1u);
  EXPECT_EQ(delegate->chosen[0], strip->ratios()[6]);
  EXPECT_EQ(strip->selectedAspect(), strip->ratios()[6]);
  EXPECT_TRUE(cell->isSelected());
  EXPECT_FALSE(cell->gradientLayer()->isHidden());
  EXPECT_FALSE(cell->imageView()->image().isEmpty());
  screenshot("crop_strip_selected_cell");

  strip->reset();
  settle();
  EXPECT_EQ(strip->selectedAspect(), strip->ratios()[0]);
  // This must be checked before the next `visibleCell`, which scrolls the strip away from its
  // start.
  EXPECT_EQ(strip->collectionView()->contentOffset().x, 0);
  // Still the one report from the tap: the reset changes the selection without telling the
  // delegate.
  EXPECT_EQ(delegate->chosen.size(), 1u);
  EXPECT_TRUE(visibleCell(6)->gradientLayer()->isHidden());
  // Called just to scroll the strip to the wide formats for the screenshot.
  visibleCell(16);
  screenshot("crop_strip_wide_formats");
}
