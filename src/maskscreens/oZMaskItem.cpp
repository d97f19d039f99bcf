/*
 * Turns a layer into the files of a library item and checks such files when they come from
 * elsewhere. Writing goes from the colour file to the alpha to the icon and stops at the first
 * failure; the check reads the files back and describes the first mismatch in words. Both work on
 * a folder supplied by the caller and keep no state.
 */
#include "maskscreens/oZMaskItem.h"

#include <system_error>

#include "core/oZImage.h"
#include "core/oZImage8Bit.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "gpu/KPMetalImage.h"
#include "maskscreens/oZMaskLibrary.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageSource.h"

namespace fs = std::filesystem;

namespace {

bool copyColourFile(const KPLayer& layer, const fs::path& target) {
  const auto source = layer.getImagePathForRead();
  std::error_code error;
  // Without an overwrite option copy_file fails when the target exists, so the folder must not
  // already hold a colour file.
  if (!source || !fs::copy_file(*source, target, error)) {
    plat::logError("The layer's colour file cannot be copied into the mask item: {}",
                   error ? error.message() : std::string("no file"));
    return false;
  }
  return true;
}

bool writeAlpha(const oZImage& pixels, const fs::path& target) {
  oZImage8Bit alpha(pixels.size());
  // Channel 3 is the alpha channel; the colour channels are not stored here because the copied
  // image file carries them.
  alpha.copyFromChannel(pixels, 3);
  if (alpha.isEmpty() || !alpha.serializeCompressedToPath(target)) {
    plat::logError("The mask alpha cannot be written to {}", target.string());
    return false;
  }
  return true;
}

bool writeIcon(const std::shared_ptr<KPMetalImage>& image, const fs::path& target) {
  const plat::Size fitted =
      oZUtility::getMaxSizeForMaxDimArbitrarySize(oZMaskLibrary::kIconMaxSide, image->size());
  const auto scaled = KPMetalImage::createWithSize(fitted);
  if (!scaled) return false;
  // The scaled image is read back on the next line, so the copy has to be finished by then.
  scaled->copyImageWaitUntilCompleted(image, true);
  const auto pixels = scaled->getPixelRepresentation();
  if (!pixels) return false;
  // The alpha is softened before the blended picture is made, so the icon shows the softened edge
  // while the saved full-size alpha stays sharp.
  pixels->stackBlurOnlyAlpha(1);
  pixels->forceAlphaDirty();
  const auto picture = pixels->getAlphaBlendedUIImage();
  auto png = plat::imageio::ImageDestination::create(plat::imageio::kTypePng);
  if (!picture || !png) return false;
  png->addImage(*picture);
  if (!png->finalizeToFile(target)) {
    plat::logError("The mask icon cannot be written to {}", target.string());
    return false;
  }
  return true;
}

}  // namespace

// On failure the files already written stay in the folder; the caller has to discard it.
bool oZMaskItem::writeFilesOfLayer(KPLayer& layer, const fs::path& folder) {
  const auto& image = layer.image();
  if (!image || !image->texture()) return false;
  if (!copyColourFile(layer, folder / oZMaskLibrary::kImageFileName)) return false;
  const auto pixels = image->getPixelRepresentation();
  if (!pixels || !writeAlpha(*pixels, folder / oZMaskLibrary::kAlphaFileName)) return false;
  return writeIcon(image, folder / oZMaskLibrary::kIconFileName);
}

std::string oZMaskItem::problemWithContent(const fs::path& folder) {
  const auto colour = plat::imageio::ImageSource::createWithFile(folder / oZMaskLibrary::kImageFileName);
  if (!colour) return "\"maskImage.jpg\" cannot be read";
  oZImage8Bit alpha;
  if (!alpha.deserializeCompressedFromPath(folder / oZMaskLibrary::kAlphaFileName))
    return "\"maskAlpha\" does not decode";
  // A 1024 by 768 alpha beside a 1024 by 1024 image is refused, since the two must match pixel for
  // pixel.
  if (alpha.width() != colour->pixelWidth() || alpha.height() != colour->pixelHeight()) {
    return "\"maskAlpha\" is " + std::to_string(alpha.width()) + " by " + std::to_string(alpha.height()) +
           " but the image is " + std::to_string(colour->pixelWidth()) + " by " +
           std::to_string(colour->pixelHeight());
  }
  const fs::path info = folder / oZMaskLibrary::kInfoFileName;
  // The info file is optional, and writeFilesOfLayer does not write one, so its absence is no
  // problem.
  if (plat::FileUtils::exists(info)) {
    const auto list = plat::PropertyList::read(info);
    if (!list || !list->isDictionary()) return "\"maskInfo\" is not a dictionary";
  }
  return {};
}
