#pragma once

// The Kova main screen with its own tool section over a two-layer session
// written by an earlier run and opened from the session screen: a blue
// canvas-sized layer under a four-colour layer on the middle half of the
// canvas (current). The first Adjust record of the tool chooser stands for
// the shared swap feature (red and blue exchanged, everything it receives
// recorded), and screenshots go to screenshots/kova.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/oZCommon.h"
#include "document/KPActionHistory.h"
#include "features/KPEditorToolbar.h"
#include "features/KPToolSettings.h"
#include "features/oZEditFeature.h"
#include "features/oZFeatureClassRegistry.h"
#include "kova/main/KPToolSection.h"
#include "kova/main/KovaDocumentTest.h"
#include "kova/panels/KPMainBottomBar.h"
#include "kova/panels/KPToolChooserVC.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"
#include "support/SwapFeature.h"
#include "uikit/oZInfoView.h"

class KovaToolSectionTest : public KovaDocumentTest {
 protected:
  static constexpr testsupport::Rgba kBlue{40, 90, 220, 255};

  void SetUp() override {
    KovaDocumentTest::SetUp();
    // The screen's own tool section, not the recording one.
    KPKovaViewController::setSectionFactory(KPSectionType::editor, nullptr);
  }

  void TearDown() override {
    for (const auto& name : registered) oZFeatureClassRegistry::unregister(name);
    registered.clear();
    configure = nullptr;
    configureView = nullptr;
    filter.reset();
    view.reset();
    top.reset();
    section.reset();
    chooser.reset();
    KPToolChooserVC::releaseShared();
    KovaDocumentTest::TearDown();
  }

  // Public for the tests' case tables.
 public:
  // Four colours, one per quarter of the layer.
  static testsupport::Rgba quarter(int x, int y, int width, int height) {
    if (x < width / 2)
      return y < height / 2 ? testsupport::Rgba{230, 40, 20, 255} : testsupport::Rgba{30, 200, 60, 255};
    return y < height / 2 ? testsupport::Rgba{240, 220, 30, 255} : testsupport::Rgba{200, 30, 190, 255};
  }

  // The session of an earlier run; `topImage` and `topPlace` make its top layer.
  void writeTwoLayers(std::shared_ptr<KPMetalImage> topImage = nullptr,
                      oZBlendInfo topPlace = testsupport::placed(0.5, 0.5, 0.25, 0.25)) {
    startDriver();
    testsupport::openWrittenSession();
    testsupport::addWrittenLayer(testsupport::paintedImage(kWidth, kHeight, [](int, int) { return kBlue; }),
                                 oZBlendInfoMakeDefault());
    if (!topImage)
      topImage = testsupport::paintedImage(32, 24, [](int x, int y) { return quarter(x, y, 32, 24); });
    testsupport::addWrittenLayer(std::move(topImage), topPlace);
    testsupport::startHistory();
    sessionName = KPSession::getSession().getCurrentSession().value_or("");
    ASSERT_FALSE(sessionName.empty());
    testsupport::closeWrittenSession();
    closeScreen();
  }

  // Written, opened on this device, past the first layout's fade-in.
  void open(plat::Size size = kPhone, plat::InterfaceIdiom idiom = plat::InterfaceIdiom::Phone,
            std::shared_ptr<KPMetalImage> topImage = nullptr,
            oZBlendInfo topPlace = testsupport::placed(0.5, 0.5, 0.25, 0.25)) {
    writeTwoLayers(std::move(topImage), topPlace);
    present(size, idiom);
    ASSERT_TRUE(runUntil([&] { return screen->sessionVC() && !screen->sessionVC()->isBeingPresented(); }));
    screen->sessionVC()->sessionSelectedFromView(sessionName, nullptr);
    ASSERT_TRUE(runUntil([&] { return layers().numberOfLayers() == 2 && !screen->pauseRender(); }));
    settle(3.0);
    attach();
  }

  void attach() {
    section = std::dynamic_pointer_cast<KPToolSection>(screen->currentSection());
    ASSERT_TRUE(section);
    top = oZAppData::getAppData()->getCurrentLayer();
    ASSERT_TRUE(top);
  }

  // Tools on the home bar, then the first Adjust record, standing in for
  // the swap feature.
  void openChooser() {
    tapHomeBarItem(0);
    chooser = KPToolChooserVC::shared();
    ASSERT_TRUE(chooser);
    const auto& adjust = chooser->catagories().at(0).array;
    ASSERT_TRUE(adjust && !adjust->empty());
    record = *adjust->at(0);
    standIn(record);
  }

  void startFeature() {
    openChooser();
    tapChooserItem(0, 1);
  }

  void tapChooserItem(int64_t item, int64_t sectionIndex) {
    tapGridItem(*chooser->collectionView(), item, sectionIndex);
  }

  void tapHomeBarItem(int64_t item) { tapGridItem(*section->homeBar()->collectionView(), item, 0); }

  // The button's press and release, as its control events send them (the
  // test panel's extended settings lie over the buttons on a phone).
  void pressContextButton(size_t index) { screen->contextButtonPressed(*screen->contextButton(index)); }
  void releaseContextButton(size_t index) {
    screen->contextButtonReleasedInside(*screen->contextButton(index));
  }
  void tapContextButton(size_t index) {
    pressContextButton(index);
    releaseContextButton(index);
    settle(0.3);
  }

  void standIn(const oZEditFeature& feature) {
    registered = testsupport::standInSwapFeature(feature, filter, view, configure, configureView);
  }

  static size_t historyCount() {
    const auto history = oZAppData::getAppData()->history();
    return history->undoList().size() + (history->currentAction() ? 1 : 0);
  }

  static std::string toast() {
    const auto shown = oZInfoView::sharedToast();
    return shown && shown->label() ? shown->label()->text() : "";
  }

  // Names and sizes of the session folder's files.
  static std::map<std::string, uintmax_t> sessionFiles() {
    std::map<std::string, uintmax_t> files;
    const auto folder = oZCommon::getLibraryPathForFileForSession("", true);
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.is_regular_file()) files[entry.path().filename().string()] = entry.file_size();
    return files;
  }

  std::vector<int64_t> buttonSetIDs() const {
    std::vector<int64_t> ids;
    for (const auto& set : screen->pushedContextButtons()) ids.push_back(set.ID);
    return ids;
  }

  std::shared_ptr<KPToolSection> section;
  std::shared_ptr<KPToolChooserVC> chooser;
  std::shared_ptr<KPLayer> top;
  oZEditFeature record;
  std::vector<std::string> registered;
  std::shared_ptr<testsupport::SwapFilter> filter;
  std::shared_ptr<testsupport::RecordingToolView> view;
  std::function<void(testsupport::SwapFilter&)> configure;
  std::function<void(testsupport::RecordingToolView&)> configureView;
};
