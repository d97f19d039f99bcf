#pragma once

// The file steps of the project and PSD exports, each answering whether it
// worked, so that the exports check every one and can be shown a failure of
// any (tests replace a step). standard() gives the real ones: a move (across file systems too), a zip
// archive of stored entries (the files inside are compressed already), the
// project-package scrambling and the layered PSD writer, which answers later.

#include <filesystem>
#include <functional>
#include <memory>

class KPLayerStack;

struct KPExportFileSteps {
  std::function<bool(const std::filesystem::path& from, const std::filesystem::path& to)> move;
  std::function<bool(const std::filesystem::path& folder, const std::filesystem::path& archive)> archive;
  std::function<bool(const std::filesystem::path& file)> scramble;
  // Writes the stack's layered PSD file on the main loop in steps, telling
  // `progress` how far a long write is; `done` runs later, once, with
  // whether the file was written.
  std::function<void(const std::shared_ptr<KPLayerStack>& stack, const std::filesystem::path& file,
                     std::function<void(double)> progress, std::function<void(bool)> done)>
      writePSD;

  static KPExportFileSteps standard();
};
