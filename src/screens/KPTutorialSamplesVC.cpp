/*
 * Fills two lists of tutorials from fixed tables and shows the one chosen at construction in a
 * collection view. loadView makes the layout and the collection view; viewDidLoad then fills the
 * lists, sets the cell size and spacing, and connects the controller as delegate and data source
 * last. Later layouts of the root view compute the grid again through flowMetricsForWidth. The
 * cell callbacks and openTutorialAtIndex both read currentTutorials(), so a cell's item number and
 * the entry it opens refer to the same list.
 */
#include "screens/KPTutorialSamplesVC.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCallbackView.h"
#include "screens/KPAboutLinks.h"
#include "screens/KPTutorialCell.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZInfoView.h"

namespace ui = plat::ui;
using plat::Rect;
using plat::Size;
using plat::ui::View;

namespace {

// A list entry: picture, title key and the video's path after the base
// address, filmed with the Kova and with the classic interface.
struct VideoEntry {
  const char* icon;
  const char* title;
  // Null where the entry has no video for this interface. The filling methods must not pass a null
  // on to makeTutorial, which appends it to a std::string.
  const char* kovaVideo;
  const char* classicVideo;
};

// The examples have one video each, kept in the kovaVideo column, and fillExampleVideoInfo reads
// that column whatever the interface setting.
constexpr VideoEntry kExamples[] = {
    {"clip1Image", "BUTTERFLIES", "vdlEx01Bfly", nullptr},
    {"clip2Image.jpg", "SHOULD I?", "vdlEx02Shdi", nullptr},
    {"clip3Image.jpg", "THE LEMONUT BEACH", "vdlEx03Lemb", nullptr},
    {"clip4Image.jpg", "THE ADVENTURE", "vdlEx04Advt", nullptr},
    {"clip5Image.jpg", "OASIS", "vdlEx05Oass", nullptr},
    {"clip6Image.jpg", "MEMORY LANE", "vdlEx06Meml", nullptr},
    {"clip7Image.jpg", "THE GUIDE BOOK", "vdlEx07Gdbk", nullptr},
    {"clip8Image.jpg", "THE TIME MACHINE", "vdlEx08Tmmc", nullptr},
    {"clip9Image.jpg", "THE DIVE", "vdlEx09Dive", nullptr},
    {"clip10Image.jpg", "HARD WORK", "vdlEx10Hdwk", nullptr},
    {"clip11Image.jpg", "YOGA", "vdlEx11Yoga", nullptr},
    {"clip12Image.jpg", "BY THE WATER", "vdlEx12Bywt", nullptr},
};

// Shared by the table and the test in fillBasicVideoInfo, so that the entry is still recognized if
// its title changes.
constexpr const char* kLightWrapTitle = "Light Wrap (Caps)";

constexpr VideoEntry kBasics[] = {
    {"basicClip1Image", "SESSIONS", "vdlBk01Sess", "vdlBc01Sess"},
    {"basicClip2Image", "LAYERS (I)", "vdlBk02Lay1", "vdlBc02Lay1"},
    {"basicClip3Image", "LAYERS (II)", "vdlBk03Lay2", "vdlBc03Lay2"},
    {"basicClip16Image", "ADJUSTMENT LAYER", "vdlBk04Adjl", "vdlBc04Adjl"},
    {"basicClip4Image", "MASKING (I)", "vdlBk05Msk1", "vdlBc05Msk1"},
    {"basicClip5Image", "MASKING (II)", "vdlBk06Msk2", "vdlBc06Msk2"},
    {"basicClip6Image", "MASK LIBRARY", "vdlBk07Mlib", "vdlBc07Mlib"},
    {"basicClip7Image", "FILTERS", "vdlBk08Fltr", "vdlBc08Fltr"},
    {"basicClip8Image", kLightWrapTitle, nullptr, "vdlBc09Lwrp"},
    {"basicClip11Image", "EDITOR (ADJUST)", "vdlBk10Eadj", "vdlBc10Eadj"},
    {"basicClip12Image", "EDITOR (TOOLS)", "vdlBk11Etls", "vdlBc11Etls"},
    {"basicClip13Image", "EDITOR (DISTORT)", "vdlBk12Edst", "vdlBc12Edst"},
    {"basicClip14Image", "EDITOR (BRUSH)", "vdlBk13Ebrs", "vdlBc13Ebrs"},
    {"basicClip15Image", "EDITOR (EFFECTS)", "vdlBk14Eeff", "vdlBc14Eeff"},
};

// The reverse of the examples: just the classicVideo column is filled, and
// fillBasicVideoInfoClassic reads no other.
constexpr VideoEntry kBasicsClassic[] = {
    {"basicClip1Clssic", "INTRODUCTION", nullptr, "vdlCl01Intr"},
    {"basicClip2Clssic", "LOAD AND SAVE", nullptr, "vdlCl02Ldsv"},
    {"basicClip3Clssic", "LAYERS_TUTORIAL", nullptr, "vdlCl03Layr"},
    {"basicClip4Clssic", "TRANSFORM_TUTORIAL", nullptr, "vdlCl04Trfm"},
    {"basicClip5Clssic", "MASKING_TUTORIAL", nullptr, "vdlCl05Mask"},
    {"basicClip6Clssic", "MASK LIBRARY", nullptr, "vdlCl06Mlib"},
    {"basicClip7Clssic", "FILTERS", nullptr, "vdlCl07Fltr"},
    {"basicClip8Clssic", "EDITOR_TUTORIAL", nullptr, "vdlCl08Edtr"},
};

// Position is the entry's place in the finished list, not in the table; callers pass the list's
// size before they append. The title is looked up here, so a filled list keeps its wording until
// it is filled again.
oZTutorial makeTutorial(const VideoEntry& entry, const char* video, size_t position) {
  oZTutorial tutorial;
  tutorial.tutorialName = L(entry.title);
  tutorial.iconName = entry.icon;
  tutorial.streamingURL = std::string(KPAboutLinks::kTutorialVideoBase) + video;
  // For position 3 on a tablet the query ends in "?device=iPad&index=3".
  tutorial.queryURL = fmt::format("{}?device={}&index={}", KPAboutLinks::kTutorialQueryBase,
                                  oZCommon::isInterfaceiPhone() ? "iPhone" : "iPad", position);
  return tutorial;
}

bool isPhone() {
  return oZCommon::isInterfaceiPhone();
}

}  // namespace

// ---- Lists

void KPTutorialSamplesVC::fillExampleVideoInfo() {
  mStreamingExampleTutorials.clear();
  for (const auto& entry : kExamples)
    mStreamingExampleTutorials.push_back(
        makeTutorial(entry, entry.kovaVideo, mStreamingExampleTutorials.size()));
}

void KPTutorialSamplesVC::fillBasicVideoInfo() {
  mStreamingBasicTutorials.clear();
  const bool kova = oZSettings::getSettings().useKovaUI();
  for (const auto& entry : kBasics) {
    const bool lightWrap = std::string_view(entry.title) == kLightWrapTitle;
    // This entry has no Kova video, so it is left out. The entries after it move up: EDITOR
    // (ADJUST) is at 9 in the table but gets position 8 here.
    if (lightWrap && kova) continue;
    const char* video = kova ? entry.kovaVideo : entry.classicVideo;
    mStreamingBasicTutorials.push_back(makeTutorial(entry, video, mStreamingBasicTutorials.size()));
  }
}

void KPTutorialSamplesVC::fillBasicVideoInfoClassic() {
  mStreamingBasicTutorials.clear();
  for (const auto& entry : kBasicsClassic)
    mStreamingBasicTutorials.push_back(
        makeTutorial(entry, entry.classicVideo, mStreamingBasicTutorials.size()));
}

// ---- View

void KPTutorialSamplesVC::loadView() {
  const auto profile = plat::DeviceProfile::current();
  // The root view belongs to this controller and keeps the callback, so a strong pointer in it
  // would form a cycle and neither would be freed.
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  auto root = View::make<ui::LayoutCallbackView>([weakSelf] {
    if (auto self = std::static_pointer_cast<KPTutorialSamplesVC>(weakSelf.lock()))
      self->viewDidLayoutSubviews();
  });
  // A profile without a screen size falls back to 375 by 667, so the first grid is not computed
  // from a zero width.
  root->setFrame({0, 0, profile.screenWidth > 0 ? profile.screenWidth : 375,
                  profile.screenHeight > 0 ? profile.screenHeight : 667});
  mFlowLayout = std::make_shared<ui::CollectionViewFlowLayout>();
  collectionView_ = View::make<ui::CollectionView>(root->bounds(), mFlowLayout);
  collectionView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  root->addSubview(collectionView_);
  setView(root);
}

void KPTutorialSamplesVC::viewDidLoad() {
  setTitle(L("Video Tutorials"));
  view()->setBackgroundColor(plat::graphics::Color::clear());
  fillExampleVideoInfo();
  // The classic edition has its own table of basics; both fillers write to the same list, clearing
  // it first.
  if (oZAppData::getAppData()->isClassicVersion()) {
    fillBasicVideoInfoClassic();
  } else {
    fillBasicVideoInfo();
  }
  setTitle(L("Tutorials"));
  const Size size = view()->bounds().size;
  // Fixed from the width at load. A phone 375 wide expects cells of 187.5 and so gets two columns;
  // if it is later laid out 667 wide, 667 / 187.5 rounds to four.
  mExpectedCellSize = isPhone() ? size.width / 2 : kTabletCellSize;
  // Must be set, like the expected size, before the first updateFlowLayoutForSize. A value other
  // than zero also tells viewDidLayoutSubviews that loading has come this far.
  mMinimumInteritemSpacing = 2;
  collectionView_->setBackgroundColor(plat::graphics::Color::clear());
  updateFlowLayoutForSize(size);
  collectionView_->setAllowsSelection(true);
  collectionView_->setAllowsMultipleSelection(false);
  collectionView_->registerCellFactoryForReuseIdentifier(
      [weak = std::weak_ptr<ViewController>(weak_from_this())] {
        const auto self = std::static_pointer_cast<KPTutorialSamplesVC>(weak.lock());
        // Cells are made in the layout's current item size, so updateFlowLayoutForSize has to run
        // before the first cell is requested. The 100 by 100 size serves just when the controller
        // is already gone.
        const Size item = self ? self->mFlowLayout->itemSize() : Size{100, 100};
        return View::make<KPTutorialCell>(Rect{0, 0, item.width, item.height});
      },
      kCellIdentifier);
  mFlowLayout->invalidateLayout();
  collectionView_->setCollectionViewLayout(mFlowLayout);
  const auto interface = KPDataUIInterface::getDataUIInterface();
  const double spacing = mMinimumInteritemSpacing;
  const double top = isPhone() ? 64 : 2 * spacing;
  // Outside the classic edition the last row must be able to scroll clear of the bottom bar, hence
  // its height plus twice the spacing, which is 4.
  const double bottom = oZAppData::getAppData()->isClassicVersion()
                            ? 10
                            : static_cast<double>(interface->bottomBarHeight()) + 2 * spacing;
  collectionView_->setContentInset({top, 0, bottom, 0});
  const auto self = std::static_pointer_cast<KPTutorialSamplesVC>(shared_from_this());
  collectionView_->setDelegate(self);
  collectionView_->setDataSource(self);
}

void KPTutorialSamplesVC::viewDidLayoutSubviews() {
  // The root view can be laid out before viewDidLoad has set the sizes. The expected cell size
  // would then still be zero, and the column count would come from a division by zero.
  if (!mFlowLayout || mMinimumInteritemSpacing == 0) return;
  updateFlowLayoutForSize(view()->bounds().size);
  mFlowLayout->invalidateLayout();
}

KPTutorialSamplesVC::FlowMetrics KPTutorialSamplesVC::flowMetricsForWidth(double width, bool basic,
                                                                          double expectedCellSize,
                                                                          double spacing) {
  FlowMetrics metrics;
  metrics.interitemSpacing = spacing;
  if (basic) {
    // Basics are one column of cells twice as wide as high. At width 375 and spacing 2 the cell is
    // 367 by 183.5, and the lines are 8 apart, the width left over beside the cell.
    const double itemWidth = std::trunc(width - 4 * spacing);
    metrics.itemSize = {itemWidth, itemWidth / 2};
    metrics.lineSpacing = width - itemWidth;
    return metrics;
  }
  // A width under half the expected size would round to no column at all.
  const auto columns = std::max<int64_t>(1, static_cast<int64_t>(std::round(width / expectedCellSize)));
  // Room left for cells once a gap is taken off before, between and after the columns. For width
  // 768, expected size 240 and spacing 2, 3.2 rounds to 3 columns, and 768 - 4 * 2 leaves 760.
  const auto whole = static_cast<int64_t>(std::trunc(width - spacing * static_cast<double>(columns + 1)));
  // The division is between integers, so the side is a whole number and the row cannot exceed the
  // width: 760 / 3 gives 253. A width smaller than the gaps gives 0 instead of a negative side.
  const double side = static_cast<double>(std::max<int64_t>(0, whole) / columns);
  metrics.columns = columns;
  metrics.itemSize = {side, side};
  // What rounding left over is shared among the gaps, so lines stand about as far apart as
  // columns: (768 - 759) / 4 is 2.25.
  metrics.lineSpacing = (width - side * static_cast<double>(columns)) / static_cast<double>(columns + 1);
  return metrics;
}

void KPTutorialSamplesVC::updateFlowLayoutForSize(Size size) {
  const FlowMetrics metrics =
      flowMetricsForWidth(size.width, samplesTypeBasic_, mExpectedCellSize, mMinimumInteritemSpacing);
  mFlowLayout->setMinimumInteritemSpacing(metrics.interitemSpacing);
  mFlowLayout->setItemSize(metrics.itemSize);
  mFlowLayout->setMinimumLineSpacing(metrics.lineSpacing);
}

void KPTutorialSamplesVC::adjustInsetForBarVisibile(bool visible) {
  // Called for its effect: it loads the view if needed, and with it collectionView_, which is null
  // before loadView.
  view();
  if (visible) {
    const double top = KPDataUIInterface::getDataUIInterface()->topBarHeight();
    collectionView_->setContentInset({top, 0, 0, 0});
    // An inset alone does not move what is already scrolled; the offset of -top puts the first row
    // just under the bar.
    collectionView_->setContentOffset({0, -top});
  } else {
    collectionView_->setContentInset({});
  }
}

// ---- Data source and delegate

int64_t KPTutorialSamplesVC::collectionViewNumberOfItemsInSection(ui::CollectionView&, int64_t) {
  return static_cast<int64_t>(currentTutorials().size());
}

std::shared_ptr<ui::CollectionViewCell> KPTutorialSamplesVC::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& collection, const ui::IndexPath& path) {
  auto cell = std::static_pointer_cast<KPTutorialCell>(
      collection.dequeueReusableCellWithReuseIdentifierForIndexPath(kCellIdentifier, path));
  const auto& tutorials = currentTutorials();
  // A cell has to be returned in any case, so a path outside the list gets the dequeued cell with
  // its contents unchanged.
  if (path.item < 0 || static_cast<size_t>(path.item) >= tutorials.size()) return cell;
  const oZTutorial& tutorial = tutorials[static_cast<size_t>(path.item)];
  cell->setTag(cell->tag() + 1);
  cell->label()->setText(tutorial.tutorialName);
  // A missing picture sets an empty image, because a reused cell would otherwise go on showing the
  // previous tutorial's picture.
  cell->imageView()->setImage(oZUtility::imageNamed(tutorial.iconName).value_or(plat::graphics::Image{}));
  return cell;
}

void KPTutorialSamplesVC::collectionViewDidSelectItemAtIndexPath(ui::CollectionView&,
                                                                 const ui::IndexPath& path) {
  openTutorialAtIndex(path.item);
}

// ---- Opening

void KPTutorialSamplesVC::openTutorialAtIndex(int64_t index) {
  if (!oZCommon::isNetworkAvailableWithMessage(true)) {
    oZInfoView::showMessage("Internet not available");
    return;
  }
  // Checked before the cover goes up, since this return would leave it up. The index is used again
  // later without a check, so the list must not be refilled with fewer entries in between.
  if (index < 0 || static_cast<size_t>(index) >= currentTutorials().size()) return;
  oZAppCoverView::coverAppWithMessageShowActivity(L("Opening..."), true);
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The detour through a global queue lets this method return, so the main loop can draw the cover
  // before the link is opened. It also keeps the sync below off the main thread, where it would
  // wait for itself.
  plat::DispatchQueue::global().async([weak, index] {
    // The controller is only touched on the main thread, where it may also
    // be released; the cover goes in the same turn of the main loop, so it
    // is down as soon as the link is handed over.
    plat::DispatchQueue::main().sync([&weak, index] {
      const auto self = std::static_pointer_cast<KPTutorialSamplesVC>(weak.lock());
      if (self) oZUtility::openYouTubeURL(self->currentTutorials()[static_cast<size_t>(index)].streamingURL);
      // Outside the test for self, so the cover comes down even if the controller was released
      // meanwhile.
      oZAppCoverView::uncover();
    });
  });
}
