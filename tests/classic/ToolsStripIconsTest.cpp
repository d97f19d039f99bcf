// The Tools page's strip after a restart: every record of every category
// shows an icon of its own.

#include "classic/ToolsPageScreenTest.h"
#include "core/oZUtility.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "uikit/KPEditToolCell.h"

namespace {

// Walks the strip category by category, checking that each record's icon name resolves to an image
// and that its cell shows one, first in a fresh session and again after a reopen. Only one
// category is open at a time, because the cell positions are worked out from that.
class ToolsStripIconsTest : public ToolsPageScreenTest {
 protected:
  // Opens each category and asks the strip for each record's cell.
  void expectEveryRecordHasItsIcon() {
    const auto strip = page()->toolsStrip();
    const auto cells = strip->collectionView();
    ASSERT_TRUE(cells);
    for (int64_t category = 0; category < int64_t(strip->toolDetails().size()); ++category) {
      strip->expandAtIndex(category);
      settle(0.5);
      ASSERT_EQ(strip->expandIndex(), category);
      const auto& records = strip->toolDetails()[size_t(category)];
      for (int64_t i = 0; i < strip->expandedItems(); ++i) {
        const auto& record = *records[size_t(i)];
        SCOPED_TRACE(record.name());
        EXPECT_TRUE(oZUtility::imageNamed(record.icon())) << "no icon file \"" << record.icon() << "\"";
        // Category cells and the open category's records share section 0, with the records right
        // after their category: record 3 of category 2 is item 2 + 1 + 3 = 6.
        const auto cell =
            std::dynamic_pointer_cast<KPEditToolCell>(strip->collectionViewCellForItemAtIndexPath(
                *cells, plat::ui::IndexPath::forItemInSection(category + 1 + i, 0)));
        ASSERT_TRUE(cell);
        EXPECT_FALSE(cell->imageView()->image().isEmpty());
      }
      strip->collapseAllFeatures();
      settle(0.5);
    }
  }
};

TEST_F(ToolsStripIconsTest, EveryRecordShowsItsIconAfterARestart) {
  presentToolsSession({});
  expectEveryRecordHasItsIcon();
  // Released before the reopen, as it was built over the first session's app data.
  application.reset();
  reopenLastSession();
  showToolsPage();
  ASSERT_TRUE(page());
  expectEveryRecordHasItsIcon();
  page()->toolsStrip()->expandAtIndex(1);
  settle(0.5);
  screenshot("tools_strip_icons_reopened");
}

}  // namespace
