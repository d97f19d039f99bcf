#pragma once

// Copies mask packages into the Documents folder, where the desktop's file
// manager (and the program's own import) finds them, as
// "KPMask_<stamp>_<position>.qmask" with one local time stamp per export.
// A name already taken is never replaced: the copy takes the next free
// name. Only copies that were made are counted; any that failed make the
// export fail.

#include <chrono>
#include <functional>

#include "maskscreens/oZMaskExporter.h"

class oZMaskiTunesExporter : public oZMaskExporter {
 public:
  using Now = std::function<std::chrono::system_clock::time_point()>;

  // "Mmm_dd_yyyy_hh_mm_ss" in local time.
  static std::string timeStamp(std::chrono::system_clock::time_point time);

  oZMaskiTunesExporter() = default;
  void setClock(Now now) { now_ = std::move(now); }

  bool exportMasks(const std::vector<std::filesystem::path>& packages) override;

 private:
  Now now_ = [] { return std::chrono::system_clock::now(); };
};
