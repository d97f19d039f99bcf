#pragma once

// The stock source over the second stock service: its editorial list
// ("/photos") until the first search, then its search ("/search/photos"),
// the photographer's credit on each cell, a link to the service's terms, and
// the download notice the service asks for when a photo is used. The notice
// carries the access key, so it goes only to the configured API host.

#include "io/stock/KPStockPhotoBrowserContainer.h"

class KPUnsplashBrowserContainer : public KPStockPhotoBrowserContainer {
 public:
  static constexpr const char* kCellIdentifier = "KPUnsplashImageCellIdentifier";
  // The editorial list reports no total.
  static constexpr int64_t kEditorialTotal = 50000;

  int32_t sourceType() const override { return 0; }
  std::optional<std::string> getHighestResolutionImageURLAt(
      const plat::ui::IndexPath& indexPath) const override;
  std::optional<std::string> getDownloadLink(const plat::ui::IndexPath& indexPath) const;
  // The terms link's action.
  void unsplash();

  int64_t imageDownloadTaskID() const { return imageDownloadTaskID_; }
  int64_t downloadNotifyTaskID() const { return downloadNotifyTaskID_; }

 protected:
  KPUnsplashBrowserContainer() = default;

  KPStockService service() const override { return KPStockService::Unsplash; }
  std::optional<std::string> initialSearchTerm() const override { return std::nullopt; }
  std::string pageRequestURL(const KPStockServiceConfiguration& configuration) const override;
  std::optional<Answer> readAnswer(const plat::Value& json) const override;
  std::optional<std::string> thumbnailURL(const plat::Value& entry) const override;
  plat::Size entrySize(const plat::Value& entry) const override;
  const char* pageEventName() const override { return "unsplash_api"; }
  const char* downloadEventName() const override { return "unsplash_hd_load"; }
  const char* cellIdentifier() const override { return kCellIdentifier; }
  const char* queueName() const override { return "UNSPLASH_BACKGROUND"; }
  std::string attributionTitle() const override { return "Unsplash"; }
  std::shared_ptr<KPPixabayImageCell> makeCell() const override;
  std::unique_ptr<KPURLDataCache> makeCache() const override;
  void openAttribution() override { unsplash(); }
  void thumbnailFinished(KPPixabayImageCell& cell, const plat::Value& entry) override;
  void downloadStarted(const plat::ui::IndexPath& indexPath, uint64_t taskIdentifier) override;

 private:
  int64_t imageDownloadTaskID_ = 0;
  int64_t downloadNotifyTaskID_ = 0;
};
