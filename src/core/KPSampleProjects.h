#pragma once

// The two sample projects that come with the program: session folders packed
// as plain zip archives among the resources ("<name>.vdl"), unpacked into the
// data-folder root once per installation. An existing folder is never
// overwritten, so reinstalling brings back only the missing samples.
// Main thread only.

#include <array>
#include <functional>
#include <string>

class KPSampleProjects {
 public:
  static constexpr const char* kFirstSample = "PRJ_6B307A8D-7638-4FB5-B5B6-02AE8E597D23";
  static constexpr const char* kSecondSample = "PRJ_D18FA0BC-55FE-4ED7-B831-370C4B562384";
  static constexpr std::array<const char*, 2> kSampleNames = {kFirstSample, kSecondSample};
  static constexpr const char* kResourceType = "vdl";

  // The editor state's "copySampleProject" flag and its store.
  struct AppInfoFlag {
    std::function<bool()> copySampleProjectDone;
    std::function<void(bool)> setCopySampleProjectDone;
    std::function<bool()> serializeAppData;
  };

  // Once per installation: the flag is set and saved before installing, so
  // a failed installation is not retried at the next launch.
  static void installSampleProjects(const AppInfoFlag& flag);
  // True when the sample was unpacked now; false when its resource is
  // missing, its folder exists already or the archive does not unpack.
  static bool installSampleProject(const std::string& name);
  // How many of the two sample folders exist.
  static int sampleProjectsInstalled();
};
