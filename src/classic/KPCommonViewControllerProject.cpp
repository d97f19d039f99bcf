// Project packages and layered PSD files.
//
// A package is written from a work folder filled through writers given that
// folder explicitly, never through the process-wide path redirect: the
// render loop keeps writing session files (the start mask, snapshots)
// meanwhile, and those must neither land in the package nor miss the
// session.

#include <string_view>

#include "classic/KPCommonViewController.h"
#include "classic/KPProjectLayerPacker.h"
#include "core/ExportFileName.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZUtility.h"
#include "document/KPIDManager.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPSession.h"
#include "gpu/KPActiveFilter.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ScratchFolder.h"
#include "platform/ui/ActivityViewController.h"
#include "uikit/oZAppCoverView.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMainProductName = "Vorandel X";
constexpr std::string_view kKovaProductName = "Quenlor";

std::string withKovaProductName(std::string text) {
  return KPCommonViewController::withProductName(std::move(text), kKovaProductName);
}

}  // namespace

std::string KPCommonViewController::withProductName(std::string text, std::string_view productName) {
  for (size_t at = text.find(kMainProductName); at != std::string::npos;
       at = text.find(kMainProductName, at + productName.size()))
    text.replace(at, kMainProductName.size(), productName);
  return text;
}

// ---- Project packages

std::optional<fs::path> KPCommonViewController::createProjectFile() {
  const fs::path work = oZCommon::getTmpPathForFile(kProjectWorkFolderName);
  const std::string name = kProjectPrefix + oZUtility::getUUID();
  // In the temporary folder, not beside the sessions: with its mark file a
  // folder left there by a crash would look like a session.
  const fs::path folder = oZCommon::getTmpPathForFile(name);
  // Both folders hold files only on their way into the package and are
  // deleted once it is made; after a power cut the package is made again, so
  // those files are not flushed to disk one by one.
  const plat::ScratchFolder scratchWork(work);
  const plat::ScratchFolder scratchFolder(folder);
  plat::FileUtils::remove(work);
  if (!plat::FileUtils::createDirectories(work) || !writeProjectFolder(work)) {
    plat::logError("The project files cannot be written into {}", work.string());
    plat::FileUtils::remove(work);
    return std::nullopt;
  }
  if (!fileSteps_.move(work, folder)) {
    plat::FileUtils::remove(work);
    plat::FileUtils::remove(folder);
    return std::nullopt;
  }
  auto package = archiveProjectFolder(folder, name);
  plat::FileUtils::remove(folder);
  return package;
}

bool KPCommonViewController::writeProjectFolder(const fs::path& folder) {
  const auto appData = oZAppData::getAppData();
  const auto stack = appData->getLayerStack();
  if (!stack || !stack->serializeToFolder(folder)) return false;
  std::vector<std::shared_ptr<KPLayer>> layers;
  for (int index = 0; index < stack->numberOfLayers(); ++index) layers.push_back(stack->layerAtIndex(index));
  // The package holds the stored colour (the file keeps it without the saved
  // filter) with the alpha the layer has now. A layer under the live filter
  // holds exactly that in memory already.
  const auto liveFiltered = appData->enableActiveFilter() ? stack->getCurrentLayer() : nullptr;
  KPProjectLayerPacker packer(folder, restoreSavedFilter);
  if (!packer.pack(layers, liveFiltered)) return false;
  return KPIDManager::getIDManager().serializeToFolder(folder) &&
         appData->saveProjectSnapshotImageToFolder(folder);
}

void KPCommonViewController::restoreSavedFilter(KPLayer& layer) {
  const auto filter = KPActiveFilter::initWithParams(layer.attributes());
  if (!filter || !filter->isFilterActive()) return;
  if (const auto source = layer.image()->createDuplicate()) {
    filter->filterImageOnTargetWaitForCompletion(source, layer.image(), true);
    layer.drawCompletedOnLayer();
  }
}

std::optional<fs::path> KPCommonViewController::archiveProjectFolder(const fs::path& folder,
                                                                     const std::string& name) {
  for (const char* empty : {KPSession::kMarkFileName, KPSession::kHistoryFileName}) {
    if (!plat::AtomicFile::write(folder / empty, std::string_view{})) return std::nullopt;
  }
  const fs::path package = oZCommon::getLibraryFolder(false) / (name + kProjectExtension);
  if (fileSteps_.archive(folder, package) && fileSteps_.scramble(package)) return package;
  plat::logError("The project package {} cannot be made", package.string());
  plat::FileUtils::remove(package);
  return std::nullopt;
}

void KPCommonViewController::exportCurrentProject() {
  runAfterCover(L("Processing..."), 0.1, [](KPCommonViewController& self) { self.doExportCurrentProject(); });
}

void KPCommonViewController::doExportCurrentProject() {
  const auto package = createProjectFile();
  if (!package) return failExport();
  // Files here carry no thumbnail resource; as on any failure to set one,
  // the export goes on without it.
  plat::logError("{}", "The package's thumbnail cannot be set: this file system keeps no thumbnail resource");
  std::string subject = L("Vorandel X project");
  if (oZAppData::getAppData()->isKovaVersion()) subject = withKovaProductName(std::move(subject));
  std::weak_ptr<KPCommonViewController> weak = sharedSelf();
  presentShareSheet(plat::ui::ActivityItem{.file = *package}, subject, [weak, package = *package] {
    plat::FileUtils::remove(package);
    if (const auto self = weak.lock()) self->exportPopupClosed();
  });
}

// ---- Layered PSD files

void KPCommonViewController::exportPSD() {
  runAfterCover(L("Processing..."), 0.1, [](KPCommonViewController& self) { self.doExportPSD(); });
}

void KPCommonViewController::doExportPSD() {
  const auto appData = oZAppData::getAppData();
  const fs::path written =
      oZCommon::getTmpPathForFile(appData->isKovaVersion() ? kKovaPSDFileName : kPSDFileName);
  plat::FileUtils::remove(written);
  std::weak_ptr<KPCommonViewController> weak = sharedSelf();
  fileSteps_.writePSD(
      appData->getLayerStack(), written, [](double fraction) { oZAppCoverView::updateProgress(fraction); },
      [weak, written](bool ok) {
        const auto self = weak.lock();
        if (!self) {
          plat::FileUtils::remove(written);
          return;
        }
        const auto file = self->keepWrittenPSD(written, ok);
        if (!file) return self->failExport();
        self->sharePSD(*file);
      });
}

void KPCommonViewController::sharePSD(const fs::path& file) {
  std::weak_ptr<KPCommonViewController> weak = sharedSelf();
  presentShareSheet(plat::ui::ActivityItem{.file = file}, withKovaProductName(L("Vorandel X PSD")),
                    [weak, file] {
                      plat::FileUtils::remove(file);
                      if (const auto self = weak.lock()) self->exportPopupClosed();
                    });
}

std::optional<fs::path> KPCommonViewController::keepWrittenPSD(const fs::path& written, bool ok) {
  if (!ok) {
    plat::logError("The PSD file cannot be written");
    plat::FileUtils::remove(written);
    return std::nullopt;
  }
  // Saved from the sheet under this name; one left by an earlier run is stale.
  const fs::path shared = oZCommon::getTmpPathForFile(ExportFileName::at(plat::Date::now(), "psd"));
  plat::FileUtils::remove(shared);
  if (!fileSteps_.move(written, shared)) {
    plat::FileUtils::remove(written);
    plat::FileUtils::remove(shared);
    return std::nullopt;
  }
  return shared;
}
