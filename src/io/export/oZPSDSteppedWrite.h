#pragma once

// Writes a PSD document on the main run loop one step at a time (a layer's
// pixels per step, then the merged image), so that the loop draws frames and
// runs what falls due between the steps of a long write. Once the write has
// taken kProgressDelay seconds, `progress` hears the share done after each
// step; `done` runs once, last, with whether the file was written. A failure
// leaves no file. Main thread only; the document must not be written by
// anything else meanwhile.

#include <filesystem>
#include <functional>
#include <memory>

class oZPSD;

class oZPSDSteppedWrite {
 public:
  static constexpr double kProgressDelay = 0.5;
  using Progress = std::function<void(double fraction)>;
  using Completion = std::function<void(bool written)>;

  static void start(std::shared_ptr<oZPSD> document, const std::filesystem::path& file, bool preview,
                    Progress progress, Completion done);
};
