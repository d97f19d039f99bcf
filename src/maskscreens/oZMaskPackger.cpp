/*
 * Turns each folder into a scrambled zip in the destination and returns the packages that came out
 * whole. A folder passes through zipping, scrambling and the optional thumbnail in that order. A
 * failure in either of the first two steps deletes the package file and goes on with the next
 * folder, so the result can be shorter than the input and must not be matched to it by position.
 */
#include "maskscreens/oZMaskPackger.h"

#include <string>

#include "core/oZUtility.h"
#include "maskscreens/oZFileEncryptor.h"
#include "maskscreens/oZMaskLibrary.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ZipArchive.h"
#include "platform/imageio/ImageSource.h"
#include "platform/ui/FileThumbnail.h"

namespace fs = std::filesystem;

namespace {

// The icon comes from the item's own folder, as the package is already scrambled by now.
void attachThumbnail(const fs::path& package, const fs::path& folder) {
  const auto icon = plat::imageio::ImageSource::createWithFile(folder / oZMaskLibrary::kIconFileName);
  const auto picture = icon ? icon->createImage() : std::nullopt;
  // This text is logged when decoding fails, because setThumbnailForFile is then not reached.
  std::string error = "the icon cannot be read";
  if (picture && plat::ui::FileThumbnail::setThumbnailForFile(fs::absolute(package), *picture,
                                                              plat::ui::FileThumbnail::Size::XXLarge, error))
    return;
  plat::logError("Thumbnail of {} not set: {}", package.string(), error);
}

}  // namespace

oZMaskPackger::oZMaskPackger(Scrambler scrambler) : scramble_(std::move(scrambler)) {
  // An empty std::function would throw when the first package reaches it.
  if (!scramble_) {
    scramble_ = [](const fs::path& package) {
      return oZFileEncryptor::encryptFileWithKey(package, oZFileEncryptor::kMaskPackageKey);
    };
  }
}

std::vector<fs::path> oZMaskPackger::packageMaskItemsIntoPathCreateThumbnails(
    const std::vector<fs::path>& folders, const fs::path& destination, bool createThumbnails) {
  std::vector<fs::path> packages;
  for (const fs::path& folder : folders) {
    const fs::path package = destination / ("MASK_" + oZUtility::getUUID() + ".qmask");
    if (const auto zipped = plat::ZipArchive::createFromFolder(folder, package); !zipped) {
      plat::logError("Mask item {} cannot be packed: {}", folder.string(), zipped.error);
      plat::FileUtils::remove(package);
      continue;
    }
    if (!scramble_(package)) {
      plat::logError("Mask package {} could not be scrambled and is dropped", package.string());
      plat::FileUtils::remove(package);
      continue;
    }
    // The package is returned whether or not its thumbnail could be set.
    if (createThumbnails) attachThumbnail(package, folder);
    packages.push_back(package);
  }
  return packages;
}
