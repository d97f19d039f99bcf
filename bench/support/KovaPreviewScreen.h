#pragma once

// What the Kova benchmarks share: a data folder of their own, with
// high-resolution import on unless asked otherwise, and the Kova main screen
// (a preview instance: no start-up route) on a headless tablet, laid out
// once. Everything goes again when it ends. Header only, as it uses the
// editor's types.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "gpu/KPDataUIInterface.h"
#include "kova/main/KPKovaViewController.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/HeadlessDriver.h"

namespace benchsupport {

class KovaPreviewScreen {
 public:
  explicit KovaPreviewScreen(const std::string& name, bool highResolutionImport = true)
      : folder_(std::filesystem::temp_directory_path() /
                ("vorandel-kova-" + name + "-bench-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder_);
    plat::Paths::setDataDirectory(folder_);
    oZSettings::getSettings().setUseHighResolutionImport(highResolutionImport);
    driver_ = std::make_unique<plat::ui::HeadlessDriver>(
        plat::ui::HeadlessScreenOptions{{1024, 768}, plat::InterfaceIdiom::Tablet, 1});
    KPDataUIInterface::create();
  }
  ~KovaPreviewScreen() {
    screen_.reset();
    driver_.reset();
    oZAppData::releaseSharedInstance();
    oZSettings::getSettings().setUseHighResolutionImport(false);
    plat::Paths::setDataDirectory({});
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }
  KovaPreviewScreen(const KovaPreviewScreen&) = delete;
  KovaPreviewScreen& operator=(const KovaPreviewScreen&) = delete;

  // The screen, made and laid out on first use.
  KPKovaViewController& screen() {
    if (!screen_) {
      screen_ = plat::ui::ViewController::make<KPKovaViewController>();
      screen_->setIsDummy(true);
      driver_->window().setRootViewController(screen_);
      driver_->advance(plat::ui::HeadlessDriver::kFrame);
    }
    return *screen_;
  }
  plat::ui::HeadlessDriver& driver() { return *driver_; }
  std::filesystem::path file(const char* name) const { return folder_ / name; }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<plat::ui::HeadlessDriver> driver_;
  std::shared_ptr<KPKovaViewController> screen_;
};

}  // namespace benchsupport
