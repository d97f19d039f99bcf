#include "classic/KPExportFileSteps.h"

#include <system_error>

#include "io/export/oZPSD.h"
#include "maskscreens/oZFileEncryptor.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ZipArchive.h"

namespace fs = std::filesystem;

KPExportFileSteps KPExportFileSteps::standard() {
  KPExportFileSteps steps;
  steps.move = [](const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    if (error) plat::logError("Cannot move {} to {}: {}", from.string(), to.string(), error.message());
    return !error;
  };
  steps.archive = [](const fs::path& folder, const fs::path& archive) {
    const auto result =
        plat::ZipArchive::createFromFolder(folder, archive, plat::ZipArchive::Compression::Store);
    if (!result) plat::logError("Cannot archive {}: {}", folder.string(), result.error);
    return result.ok;
  };
  steps.scramble = [](const fs::path& file) {
    return oZFileEncryptor::encryptFileWithKey(file, oZFileEncryptor::kProjectPackageKey);
  };
  steps.writePSD = [](const std::shared_ptr<KPLayerStack>& stack, const fs::path& file) {
    const auto document = oZPSD::PSDWithLayeredLayerStack(stack);
    return document && document->writeToURLUsePreviewLayers(file, false);
  };
  return steps;
}
