#pragma once

// The stock source over the first stock service (the default): searches of
// its "/api" endpoint, "hits" and "total" read from its answers, a
// "No photos found" text for a search without results, and a link to the
// service's home page.

#include "io/stock/KPStockPhotoBrowserContainer.h"

class KPPixabayBrowserContainer : public KPStockPhotoBrowserContainer {
 public:
  static constexpr const char* kCellIdentifier = "KPPixabayImageCellIdentifier";

  int32_t sourceType() const override { return 1; }
  std::optional<std::string> getHighestResolutionImageURLAt(
      const plat::ui::IndexPath& indexPath) const override;
  // The attribution button's action.
  void pixabay();

 protected:
  KPPixabayBrowserContainer() = default;

  KPStockService service() const override { return KPStockService::Pixabay; }
  std::optional<std::string> initialSearchTerm() const override { return std::string(); }
  std::string pageRequestURL(const KPStockServiceConfiguration& configuration) const override;
  std::optional<Answer> readAnswer(const plat::Value& json) const override;
  bool reportsZeroResults() const override { return true; }
  std::optional<std::string> thumbnailURL(const plat::Value& entry) const override;
  plat::Size entrySize(const plat::Value& entry) const override;
  const char* pageEventName() const override { return "pixabay_api"; }
  const char* downloadEventName() const override { return "pixabay_hd_load"; }
  const char* cellIdentifier() const override { return kCellIdentifier; }
  const char* queueName() const override { return "PIXABAY_BACKGROUND"; }
  std::string attributionTitle() const override { return "Pixabay"; }
  std::shared_ptr<KPPixabayImageCell> makeCell() const override;
  std::unique_ptr<KPURLDataCache> makeCache() const override;
  void openAttribution() override { pixabay(); }
};
