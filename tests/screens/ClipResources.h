#pragma once

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <filesystem>
#include <string>

#include "platform/foundation/Bundle.h"
#include "support/TempDir.h"

namespace screenstest {

// The program's resources with small generated clips in place of its own: a
// folder of links to every resource but the clips, made the resource folder
// while it lives.
class ClipResources {
 public:
  ClipResources() {
    for (const auto& entry : std::filesystem::directory_iterator(plat::Bundle::resourceDirectory()))
      if (entry.path().extension() != ".mp4")
        std::filesystem::create_symlink(entry.path(), folder_ / entry.path().filename());
    plat::Bundle::setResourceDirectoryForTesting(folder_.path());
  }
  ~ClipResources() { plat::Bundle::setResourceDirectoryForTesting({}); }
  ClipResources(const ClipResources&) = delete;
  ClipResources& operator=(const ClipResources&) = delete;

  // "name.mp4": `frames` frames of 64 by 36 at 10 per second, a bar moving
  // across a coloured ground. False when the writer cannot make an mp4.
  bool addClip(const std::string& name, int frames = 5) {
    cv::VideoWriter writer((folder_ / (name + ".mp4")).string(), cv::VideoWriter::fourcc('m', 'p', '4', 'v'),
                           10, cv::Size(64, 36));
    if (!writer.isOpened()) return false;
    for (int frame = 0; frame < frames; ++frame) {
      cv::Mat image(36, 64, CV_8UC3, cv::Scalar(200, 120, 40));
      cv::rectangle(image, cv::Rect(frame * 64 / frames, 0, 64 / frames, 36), cv::Scalar(255, 255, 255),
                    cv::FILLED);
      writer.write(image);
    }
    return true;
  }

 private:
  testsupport::TempDir folder_;
};

}  // namespace screenstest
