/*
 * Creates the exporter for a numeric choice and supplies what the concrete exporters share:
 * edition-dependent wording and the reports to the delegate. The base export does nothing and
 * returns false, so subclasses provide the real work.
 */
#include "maskscreens/oZMaskExporter.h"

#include <string_view>

#include "core/oZAppData.h"
#include "maskscreens/KPMaskGenericExporter.h"
#include "maskscreens/oZMaskEmailExporter.h"
#include "maskscreens/oZMaskiTunesExporter.h"
#include "platform/foundation/Localization.h"

std::shared_ptr<oZMaskExporter> oZMaskExporter::getExporter(int index) {
  switch (index) {
    case kDocumentsExporter:
      return std::make_shared<oZMaskiTunesExporter>();
    case kEmailExporter:
      return std::make_shared<oZMaskEmailExporter>();
    case kGenericExporter:
      return std::make_shared<KPMaskGenericExporter>();
    default:
      return nullptr;
  }
}

std::string oZMaskExporter::editionText(std::string text) {
  const auto appData = oZAppData::getAppData();
  const char* name = nullptr;
  if (appData && appData->isClassicVersion()) name = "Vorandel";
  // Tested second, so this name wins if both edition checks hold; with neither, the text comes
  // back unchanged.
  if (appData && appData->isKovaVersion()) name = "Quenlor";
  if (!name) return text;
  static constexpr std::string_view kPlaceholder = "Vorandel (X)";
  for (size_t at = text.find(kPlaceholder); at != std::string::npos; at = text.find(kPlaceholder, at)) {
    text.replace(at, kPlaceholder.size(), name);
    // Continues behind the inserted name: a 7-character name put in at 0 resumes the search at 7,
    // so the replacement is not scanned again.
    at += std::string_view(name).size();
  }
  return text;
}

std::string oZMaskExporter::getExportActionName() const {
  return L("Exporting...");
}

bool oZMaskExporter::exportMasks(const std::vector<std::filesystem::path>&) {
  return false;
}

void oZMaskExporter::reportCompleted() const {
  // The delegate is held weakly; if it is already gone, the outcome is dropped silently.
  if (auto d = delegate()) d->maskExportCompleted();
}

void oZMaskExporter::reportCancelled() const {
  if (auto d = delegate()) d->maskExportCancelled();
}

void oZMaskExporter::reportFailed(const std::string& message) const {
  if (auto d = delegate()) d->maskExportFailed(message);
}
