/*
 * Builds the name from whole seconds of local time, so two calls within one second with the same
 * extension give the same name.
 */
#include "core/ExportFileName.h"

#include <chrono>
#include <ctime>

std::string ExportFileName::at(plat::Date time, std::string_view extension) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time.toTimePoint());
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H.%M.%S", &local);
  return std::string("Vorandel ") + stamp + "." + std::string(extension);
}
