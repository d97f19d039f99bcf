/*
 * Puts the session chooser in front of a test: present() makes an editor the window's root,
 * launches the sessions controller over a given store and waits for it to settle. The test then
 * reads the grid through shownItems() and cell(), and the editor's record of the callbacks it
 * received. Frames and animations move when the driver is advanced, so checks belong after
 * settle(). The shared container and the cells' selection mode are static state, which TearDown
 * resets.
 */
#pragma once

// The sessions screens on a headless screen: session folders made by hand
// (SessionFixture), a store over them, and an editor that presents the
// sessions controller as the editors do and records what it is told.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SessionFixture.h"
#include "core/oZAppData.h"
#include "document/KPSession.h"
#include "document/KPSessionBrowserContainer.h"
#include "document/KPSessionBrowserView.h"
#include "document/KPSessionGridCell.h"
#include "document/KPSessionGridView.h"
#include "document/KPSessionPhotoBrowserDelegate.h"
#include "document/KPSessionViewController.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/HeadlessDriver.h"
#include "support/FramesUntil.h"

class RecordingEditor : public plat::ui::ViewController, public KPSessionPhotoBrowserDelegate {
 protected:
  // Protected, so a test can't put one on the stack: present() goes through ViewController::make,
  // and launchSessions() needs a shared owner for shared_from_this().
  RecordingEditor() = default;

 public:
  // Callbacks in the order they came, one entry each. Two of them add their argument after a
  // space, as in "mask 2".
  std::vector<std::string> calls;
  // Set by the image callback along with the crop rect; both stay empty when a session loads by
  // asset name.
  std::optional<plat::graphics::Image> loadedImage;
  std::optional<plat::Rect> loadedCropRect;
  // Decides whether the cancel button shows. launchSessions() reads it once, so set it before that
  // call.
  bool holdsDocument = true;

  // What the editors do to let the user choose a session.
  std::shared_ptr<KPSessionViewController> launchSessions(KPSession& store) {
    KPSessionViewController::updateSessions();
    auto sessions = plat::ui::ViewController::make<KPSessionViewController>(store);
    // shared_from_this() gives a pointer to a base type, so it is cast down to RecordingEditor,
    // which converts to the delegate interface.
    sessions->setBrowserDelegate(std::static_pointer_cast<RecordingEditor>(shared_from_this()));
    sessions->setShowCancelButton(holdsDocument);
    sessions->setModalInPresentation(true);
    presentViewControllerAnimatedCompletion(sessions, true);
    return sessions;
  }

  void photoBrowserLoadAssetWithCropRectFixedSize(const std::string& asset, const plat::Rect&,
                                                  std::optional<plat::Size>) override {
    calls.push_back("loadAsset " + asset);
  }
  void photoBrowserLoadImageWithCropRectFixedSize(const plat::graphics::Image& image,
                                                  const plat::Rect& cropRect,
                                                  std::optional<plat::Size>) override {
    calls.push_back("loadImage");
    loadedImage = image;
    loadedCropRect = cropRect;
  }
  void photoBrowserMaskAtIndex(int32_t index) override { calls.push_back("mask " + std::to_string(index)); }
  void photoBrowserCancelled() override { calls.push_back("cancelled"); }
  void photoBrowserWillCancel() override { calls.push_back("willCancel"); }
  void photoBrowserLoadCurrentSession() override { calls.push_back("loadCurrentSession"); }
  void photoBrowserCurrentSessionDeleted() override { calls.push_back("currentSessionDeleted"); }
  void photoBrowserWillStartNewSession() override { calls.push_back("willStartNewSession"); }
};

class SessionScreensTest : public SessionFixture {
 protected:
  void TearDown() override {
    // Static state would carry over into the next test. The editor and sessions members are still
    // alive here, since gtest destroys the fixture after TearDown.
    KPSessionViewController::releaseSharedContainer();
    KPSessionGridCell::enableSelection(false);
    oZAppData::releaseSharedInstance();
    SessionFixture::TearDown();
  }

  static plat::ui::HeadlessScreenOptions tablet() { return {{768, 1024}, plat::InterfaceIdiom::Tablet, 1}; }
  static plat::ui::HeadlessScreenOptions phone() { return {{375, 667}, plat::InterfaceIdiom::Phone, 1}; }

  // The editor as the window's root, showing the sessions controller.
  void present(plat::ui::HeadlessDriver& driver, KPSession& store, bool holdsDocument = true) {
    editor = plat::ui::ViewController::make<RecordingEditor>();
    editor->holdsDocument = holdsDocument;
    driver.window().setRootViewController(editor);
    driver.advance(0.1);
    sessions = editor->launchSessions(store);
    settle(driver);
  }

  // Lets animations end and the background queues' results arrive (until
  // `done` holds, when given).
  static bool settle(plat::ui::HeadlessDriver& driver, const std::function<bool()>& done = {}) {
    if (done) return testsupport::framesUntil(done, [&] { driver.advance(0.05); });
    for (int step = 0; step <= 30; ++step) {
      driver.advance(0.05);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // A plain picture of one colour.
  static plat::graphics::Image picture(int width, int height, const plat::graphics::Color& color) {
    const auto context = plat::graphics::BitmapContext::create(width, height);
    context->setFillColor(color);
    // Braces refuse to narrow an int variable to double, hence the casts.
    context->fillRect({0, 0, static_cast<double>(width), static_cast<double>(height)});
    return context->makeImage();
  }

  std::shared_ptr<KPSessionBrowserContainer> screen() const {
    return KPSessionViewController::sharedContainer();
  }
  // Follows each pointer without a null check, so the shared container and its browser view must
  // exist first.
  std::shared_ptr<KPSessionGridView> grid() const { return screen()->browserView()->underlyingGridView(); }

  // The sessions the grid shows, first item first.
  std::vector<std::string> shownItems() const {
    std::vector<std::string> names;
    const auto view = grid()->collectionView();
    for (int64_t item = 0; item < view->numberOfItemsInSection(0); ++item) {
      const auto& list = grid()->sessions();
      // The grid counts from the far end of the list: with three sessions, item 0 is list[2] and
      // item 2 is list[0]. The item count must not exceed the list's size, or the unsigned index
      // wraps.
      names.push_back(list[list.size() - 1 - static_cast<size_t>(item)]);
    }
    return names;
  }

  std::shared_ptr<KPSessionGridCell> cell(plat::ui::HeadlessDriver& driver, const std::string& session) {
    // Pending layout is done first, so the lookup sees the cells for the current state.
    driver.window().layoutIfNeeded();
    return grid()->cellForSession(session);
  }

  // Both are null until present() has run.
  std::shared_ptr<RecordingEditor> editor;
  std::shared_ptr<KPSessionViewController> sessions;
};
