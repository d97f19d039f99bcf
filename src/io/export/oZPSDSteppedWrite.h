#pragma once

// Writes a PSD document on the main run loop in steps (a layer's pixels per
// step, then the merged image), handing the loop a turn whenever steps have
// run for kTurnBudget seconds, so that it draws a frame and runs what fell
// due; a short write runs in one turn. Once the write has taken
// kProgressDelay seconds, `progress` hears the share done at each turn;
// `done` runs once, last, with whether the file was written. A failure
// leaves no file. A quit (the application's will-terminate) abandons the
// write: no file, and neither progress nor `done` is heard again. Main
// thread only; nothing else may write the document meanwhile.

#include <filesystem>
#include <functional>
#include <memory>

class oZPSD;

class oZPSDSteppedWrite {
 public:
  static constexpr double kProgressDelay = 0.5;
  // Each turn costs a frame, so turns are spaced out.
  static constexpr double kTurnBudget = 0.25;
  using Progress = std::function<void(double fraction)>;
  using Completion = std::function<void(bool written)>;

  static void start(std::shared_ptr<oZPSD> document, const std::filesystem::path& file, bool preview,
                    Progress progress, Completion done);
};
