/*
 * Builds the real set of file steps for the exports: each field of the struct is filled with a
 * lambda that captures nothing, so the returned value can be copied and kept freely. Three steps
 * answer at once with their return value, while the PSD step answers through `done`.
 */
#include "classic/KPExportFileSteps.h"

#include "io/export/oZPSD.h"
#include "io/export/oZPSDSteppedWrite.h"
#include "maskscreens/oZFileEncryptor.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ZipArchive.h"

namespace fs = std::filesystem;

KPExportFileSteps KPExportFileSteps::standard() {
  KPExportFileSteps steps;
  // The temporary folder may lie on another file system than the data folder.
  steps.move = [](const fs::path& from, const fs::path& to) { return plat::FileUtils::move(from, to); };
  steps.archive = [](const fs::path& folder, const fs::path& archive) {
    const auto result =
        plat::ZipArchive::createFromFolder(folder, archive, plat::ZipArchive::Compression::Store);
    // The caller gets only a bool, so the reason for a failure is logged here.
    if (!result) plat::logError("Cannot archive {}: {}", folder.string(), result.error);
    return result.ok;
  };
  steps.scramble = [](const fs::path& file) {
    return oZFileEncryptor::encryptFileWithKey(file, oZFileEncryptor::kProjectPackageKey);
  };
  steps.writePSD = [](const std::shared_ptr<KPLayerStack>& stack, const fs::path& file,
                      std::function<void(double)> progress, std::function<void(bool)> done) {
    oZPSDSteppedWrite::start(oZPSD::PSDWithLayeredLayerStack(stack), file, false, std::move(progress),
                             std::move(done));
  };
  return steps;
}
