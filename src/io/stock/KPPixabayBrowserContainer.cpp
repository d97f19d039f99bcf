/*
 * Supplies the service-specific half of a paged photo search: it builds the request URL, picks the
 * total and the entries out of the JSON answer and names the fields that hold picture addresses
 * and sizes. The base class drives the calls, so these methods keep no state and report unusable
 * data as nullopt.
 */
#include "io/stock/KPPixabayBrowserContainer.h"

#include <fmt/format.h>

#include "io/stock/KPPixabayImageCell.h"
#include "io/stock/KPStockURLText.h"
#include "io/stock/KPURLDataCache.h"

std::string KPPixabayBrowserContainer::pageRequestURL(
    const KPStockServiceConfiguration& configuration) const {
  const std::string term = currentSearchTerm().value_or("");
  // The base counts pages from 0 and the request from 1, so currentPage() 0 asks for page=1.
  const int64_t page = currentPage() + 1;
  // Without a term the q parameter is left out altogether; the initial term is empty, so the first
  // page is requested this way.
  if (term.empty())
    return fmt::format("{}/?key={}&image_type=photo&safesearch=true&per_page={}&page={}",
                       configuration.apiRoot, configuration.apiKey, kImagesPerPage, page);
  return fmt::format("{}/?key={}&q={}&image_type=photo&safesearch=true&per_page={}&page={}",
                     configuration.apiRoot, configuration.apiKey, KPStockURLText::escapeQueryValue(term),
                     kImagesPerPage, page);
}

std::optional<KPStockPhotoBrowserContainer::Answer> KPPixabayBrowserContainer::readAnswer(
    const plat::Value& json) const {
  const plat::Value* total = json.find("total");
  const plat::Value* hits = json.find("hits");
  // Both fields must be there with the right type, or the whole answer counts as unreadable. An
  // empty hits array still passes, as a search without results.
  if (!total || !(total->isInteger() || total->isReal()) || !hits || !hits->isArray()) return std::nullopt;
  return Answer{total->asInt(), *hits->getArray()};
}

std::optional<std::string> KPPixabayBrowserContainer::thumbnailURL(const plat::Value& entry) const {
  return KPStockURLText::firstString(&entry, {"webformatURL"});
}

plat::Size KPPixabayBrowserContainer::entrySize(const plat::Value& entry) const {
  return {static_cast<float>(KPStockURLText::number(entry, "imageWidth")),
          static_cast<float>(KPStockURLText::number(entry, "imageHeight"))};
}

std::optional<std::string> KPPixabayBrowserContainer::getHighestResolutionImageURLAt(
    const plat::ui::IndexPath& indexPath) const {
  // The names stand in order of preference, with the grid's own webformatURL near the end. entryAt
  // gives null for an index outside the list, hence the pointer argument.
  return KPStockURLText::firstString(
      entryAt(indexPath), {"imageURL", "fullHDURL", "largeImageURL", "webformatURL", "previewURL"});
}

void KPPixabayBrowserContainer::pixabay() {
  const auto home = configuration().webRoot;
  if (!home.empty()) openLink(home);
}

std::shared_ptr<KPPixabayImageCell> KPPixabayBrowserContainer::makeCell() const {
  return plat::ui::View::make<KPPixabayImageCell>();
}

std::unique_ptr<KPURLDataCache> KPPixabayBrowserContainer::makeCache() const {
  return std::make_unique<KPURLDataCache>();
}
