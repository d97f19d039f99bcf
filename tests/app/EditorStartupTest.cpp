// The editor program started on a data folder another editor holds.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/foundation/DataFolderLock.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct EditorRun {
  int status = -1;
  std::string output;
};

// The program with its standard error, without a display: a start that got
// past the data folder would stop at the display check instead.
EditorRun runEditor(const fs::path& dataFolder) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" +
                              std::string(VORANDEL_EDITOR_PROGRAM) + "' --data-dir='" + dataFolder.string() +
                              "' 2>&1";
  EditorRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 512> buffer{};
  while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) run.output += buffer.data();
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(EditorStartupTest, ASecondEditorOnALockedDataFolderSaysSoAndTouchesNothing) {
  testsupport::TempDir data;
  const fs::path library = data / "Library";
  // A new session the first editor has not marked as kept yet.
  const fs::path unmarked = library / "VorandelData_" / "0D6A0F7E-3C59-4A9E-9B43-6F1C1B2E7A10";
  fs::create_directories(unmarked);
  std::ofstream(unmarked / "historyFile") << "";
  std::ofstream(unmarked / "layerStack") << "pixels of the first editor";
  const auto before = fs::last_write_time(unmarked / "layerStack");

  std::optional<plat::DataFolderLock> firstEditor = plat::DataFolderLock::acquire(library);
  ASSERT_TRUE(firstEditor);
  const EditorRun second = runEditor(data.path());
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.output.find("is in use by another window"), std::string::npos) << second.output;
  EXPECT_EQ(second.output.find("no display available"), std::string::npos) << second.output;
  EXPECT_TRUE(fs::exists(unmarked / "historyFile"));
  EXPECT_EQ(fs::last_write_time(unmarked / "layerStack"), before);

  // Once the first editor has gone, a start gets past the folder.
  firstEditor.reset();
  const EditorRun later = runEditor(data.path());
  EXPECT_EQ(later.output.find("is in use by another window"), std::string::npos) << later.output;
  EXPECT_NE(later.output.find("no display available"), std::string::npos) << later.output;
}

}  // namespace
