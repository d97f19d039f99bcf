// The editor program started on a data folder another editor holds.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "platform/foundation/DataFolderLock.h"
#include "platform/foundation/FileHandOver.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct EditorRun {
  int status = -1;
  std::string output;
};

// The program with its standard error, without a display: a start that got
// past the data folder would stop at the display check instead.
EditorRun runEditor(const fs::path& dataFolder, const std::string& file = {}) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" +
                              std::string(VORANDEL_EDITOR_PROGRAM) + "' --data-dir='" + dataFolder.string() +
                              "'" + (file.empty() ? "" : " '" + file + "'") + " 2>&1";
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

bool within(std::chrono::seconds limit, const std::function<bool()>& done) {
  const auto giveUp = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// The editor in a window nobody sees (SDL's offscreen driver), its output in
// `log`; ended (SIGTERM, then SIGKILL) with the object.
class RunningEditor {
 public:
  RunningEditor(const fs::path& dataFolder, const fs::path& log) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    const std::string data = "--data-dir=" + dataFolder.string();
    std::FILE* out = std::freopen(log.c_str(), "w", stderr);
    if (!out || !std::freopen("/dev/null", "w", stdout)) ::_exit(127);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::execl(VORANDEL_EDITOR_PROGRAM, VORANDEL_EDITOR_PROGRAM, data.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  RunningEditor(const RunningEditor&) = delete;
  RunningEditor& operator=(const RunningEditor&) = delete;
  ~RunningEditor() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (!within(std::chrono::seconds(20), [this] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; })) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
};

// Session folders of the data folder other than the sample projects.
std::set<fs::path> importedSessions(const fs::path& library) {
  std::set<fs::path> sessions;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(library, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error))
    if (it->path().filename() == "historyFile" &&
        !it->path().parent_path().filename().string().starts_with("PRJ_"))
      sessions.insert(it->path().parent_path());
  return sessions;
}

// A project package opened from a file manager while the editor runs: the
// second start hands it to the running editor and ends at once, and the
// running editor imports it as it would a dropped file.
TEST(EditorStartupTest, AFileOpenedWhileTheEditorRunsIsHandedToItAndTheSecondStartEnds) {
  testsupport::TempDir data;
  const fs::path library = data / "Library";
  const fs::path project = data / "handed.vdl";
  fs::copy_file(testsupport::sourcePath("resources/PRJ_6B307A8D-7638-4FB5-B5B6-02AE8E597D23.vdl"), project);
  const fs::path log = data / "first-editor.log";

  const RunningEditor first(data.path(), log);
  const fs::path socket = library / plat::FileHandOver::kSocketName;
  ASSERT_TRUE(within(std::chrono::seconds(60), [&] { return fs::exists(socket) || !first.running(); }))
      << "the editor does not listen";
  ASSERT_TRUE(first.running()) << std::ifstream(log).rdbuf();
  const std::set<fs::path> before = importedSessions(library);

  const EditorRun second = runEditor(data.path(), project.string());
  EXPECT_EQ(second.status, 0) << second.output;
  // Its log says what happened, and only that: no line calls the folder
  // refused.
  EXPECT_NE(second.output.find("handed 1 file(s) to the editor"), std::string::npos) << second.output;
  EXPECT_EQ(second.output.find("in use"), std::string::npos) << second.output;
  EXPECT_TRUE(
      within(std::chrono::seconds(60), [&] { return importedSessions(library).size() == before.size() + 1; }))
      << "the running editor did not import the project\n"
      << std::ifstream(log).rdbuf();

  // Without a file to hand over, a second start is still refused.
  const EditorRun plain = runEditor(data.path());
  EXPECT_EQ(plain.status, 1);
  EXPECT_NE(plain.output.find("is in use by another window"), std::string::npos) << plain.output;
}

}  // namespace
