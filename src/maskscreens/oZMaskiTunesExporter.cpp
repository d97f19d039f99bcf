/*
 * Copies each package under a name made of a time stamp, its position in the list and, if needed,
 * a retry number, then shows the count and reports the outcome through the base class.
 */
#include "maskscreens/oZMaskiTunesExporter.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "core/oZCommon.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "uikit/oZInfoView.h"

namespace fs = std::filesystem;

namespace {

// The first try has no suffix and the second gets "_2": position 0 yields KPMask_<stamp>_0.qmask,
// then KPMask_<stamp>_0_2.qmask.
std::string packageName(const std::string& stamp, size_t position, int attempt) {
  std::string name = "KPMask_" + stamp + "_" + std::to_string(position);
  if (attempt > 0) name += "_" + std::to_string(attempt + 1);
  return name + ".qmask";
}

// Copies under the first name of the series that is free; never replaces.
bool copyToFreeName(const fs::path& package, const fs::path& folder, const std::string& stamp,
                    size_t position) {
  constexpr int kAttempts = 100;
  std::error_code error;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const fs::path target = folder / packageName(stamp, position, attempt);
    // Without copy options an existing target makes the copy fail with file_exists, so the test
    // for a free name and the copy are one call. Any other error ends the series, as another name
    // would not cure it.
    if (fs::copy_file(package, target, fs::copy_options::none, error)) return true;
    if (error != std::errc::file_exists) break;
  }
  plat::logError("Mask package {} could not be copied to the Documents folder: {}", package.string(),
                 error.message());
  return false;
}

}  // namespace

std::string oZMaskiTunesExporter::timeStamp(std::chrono::system_clock::time_point time) {
  // Fixed English names keep the stamp independent of the locale. tm_mon runs from 0 to 11 and
  // indexes the array directly; a result looks like Jan_05_2024_09_07_03.
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[48];
  std::snprintf(text, sizeof text, "%s_%02d_%04d_%02d_%02d_%02d", kMonths[static_cast<size_t>(local.tm_mon)],
                local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

bool oZMaskiTunesExporter::exportMasks(const std::vector<fs::path>& packages) {
  // Read once before the loop, so all files of one export share the stamp and differ by position.
  const std::string stamp = timeStamp(now_());
  const fs::path documents = oZCommon::getDocFolder();
  size_t copied = 0;
  for (size_t position = 0; position < packages.size(); ++position) {
    if (copyToFreeName(packages[position], documents, stamp, position)) ++copied;
  }
  oZInfoView::showMessage(std::to_string(copied) + " " + L("mask(s) exported ino iTunes document"));
  // An empty list counts as completed, since 0 < 0 is false. Failed copies are told through
  // reportFailed; the return value is true either way.
  if (copied < packages.size()) {
    reportFailed(std::to_string(packages.size() - copied) + " " + L("mask(s) could not be exported"));
  } else {
    reportCompleted();
  }
  return true;
}
