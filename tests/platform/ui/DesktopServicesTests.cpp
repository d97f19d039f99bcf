/*
 * Opens targets through DesktopServices while a script named xdg-open stands first on PATH, and
 * compares the reported result with what the script recorded. The launcher sets PATH up for the
 * scope of the test and puts it back; openAndWait turns the asynchronous answer into a return
 * value by running the main loop.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/DesktopServices.h"
#include "support/TempDir.h"

using namespace plat;
using namespace plat::ui;
namespace fs = std::filesystem;

namespace {

// Puts a stand-in xdg-open first on PATH for the test's lifetime. It writes
// its argument count and arguments, one per line, to `record`, and fails the
// way xdg-open does when no program takes the target when that names
// "nobody".
class StandInLauncher {
 public:
  explicit StandInLauncher(const fs::path& folder) : record_(folder / "record") {
    const fs::path script = folder / "xdg-open";
    // The record is written before the exit status is chosen, so a refused target still counts as
    // launched. Output is appended, so clear() has to run between cases. The temporary stream
    // closes at the end of the statement, so the script is complete before it can be run.
    std::ofstream(script) << "#!/bin/sh\n"
                          << "printf '%s\\n' \"$#\" \"$@\" >> '" << record_.string() << "'\n"
                          << "case \"$1\" in *nobody*) exit 3 ;; esac\n";
    fs::permissions(script, fs::perms::owner_all);
    if (const char* path = std::getenv("PATH")) oldPath_ = path;
    setenv("PATH", (folder.string() + ":" + oldPath_.value_or("")).c_str(), 1);
  }
  ~StandInLauncher() {
    if (oldPath_) {
      setenv("PATH", oldPath_->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
  }
  StandInLauncher(const StandInLauncher&) = delete;
  StandInLauncher& operator=(const StandInLauncher&) = delete;

  // Gives an empty string when there is no record, which is how a launch that did not happen
  // shows.
  std::string recorded() const {
    std::ifstream in(record_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void clear() const { fs::remove(record_); }

 private:
  fs::path record_;
  std::optional<std::string> oldPath_;
};

std::optional<bool> openAndWait(const std::string& target) {
  std::optional<bool> handedOver;
  DesktopServices::shared().openURL(target, [&](bool ok) { handedOver = ok; });
  // After 30 seconds without an answer the result stays empty, which equals neither true nor false
  // and so fails the comparison.
  RunLoop::main().runUntil([&] { return handedOver.has_value(); }, 30.0);
  return handedOver;
}

TEST(DesktopServicesTest, LaunchesXdgOpenWithoutAShellAndReportsItsExitStatus) {
  testsupport::TempDir temp;
  StandInLauncher launcher(temp.path());
  DesktopServices::shared().reset();
  struct Case {
    std::string target;
    bool handedOver;
    bool launched;
  };
  const fs::path injected = temp / "injected";
  const Case cases[] = {
      {"a photo; touch " + injected.string() + " $(touch " + injected.string() + ")`touch " +
           injected.string() + "`.png",
       true, true},
      {"-h", false, false},  // would be read as an option
      {"--version", false, false},
      {"/tmp/nobody takes this.png", false, true},
  };
  for (const Case& c : cases) {
    launcher.clear();
    EXPECT_EQ(openAndWait(c.target), c.handedOver) << c.target;
    EXPECT_EQ(launcher.recorded(), c.launched ? "1\n" + c.target + "\n" : "") << c.target;
  }
  EXPECT_FALSE(fs::exists(injected));
}

}  // namespace
