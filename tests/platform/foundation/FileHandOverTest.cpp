/*
 * Checks how one program hands file paths to another that listens on a Unix socket in a shared
 * folder. A message is a run of absolute paths, each closed by a zero byte; the listener answers
 * "1" if it takes files and "0" if not, and passes them to the handler on the main run loop. Tests
 * therefore send first and call deliver() before they look at what arrived. Raw messages go
 * through sendRaw, which bypasses the sender's own preparation of the paths.
 */
#include "platform/foundation/FileHandOver.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "support/TempDir.h"

namespace plat {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<fs::path>;

class FileHandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The socket works in real time, so the main loop needs a steady clock here.
    RunLoop::resetMain(Clock::steady());
    std::ofstream(folder / "a.vdl") << "a";
    std::ofstream(folder / "b.qmask") << "b";
    fs::create_directory(folder / "folder");
  }

  std::unique_ptr<FileHandOver> listen() {
    // Files and calls are counted apart, so a test can tell one delivery of two files from two
    // deliveries. The handler writes into the fixture, so the listener must not outlive it.
    return FileHandOver::listen(folder.path(), [this](Files files) {
      received.insert(received.end(), files.begin(), files.end());
      ++deliveries;
    });
  }

  // Lets the main run loop take what the listener passed on.
  void deliver() { RunLoop::main().runFor(0.05); }

  // Sends raw bytes as another program might and returns its answer.
  std::string sendRaw(const std::string& bytes) const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (folder / FileHandOver::kSocketName).string();
    // The extra byte copies the terminating zero as well.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    std::string answer;
    // If the connection fails the answer stays empty, which differs from a refusal, "0".
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      size_t sent = 0;
      while (sent < bytes.size()) {
        // The listener may hang up in the middle of an oversized message. Without this flag the
        // resulting SIGPIPE would end the whole test process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += size_t(n);
      }
      ::shutdown(fd, SHUT_WR);
      // Only the sending side was shut down above: that marks the end of the message and still
      // lets the answer come back.
      char byte = 0;
      if (::recv(fd, &byte, 1, 0) == 1) answer.push_back(byte);
    }
    ::close(fd);
    return answer;
  }

  testsupport::TempDir folder;
  Files received;
  int deliveries = 0;
};

TEST_F(FileHandOverTest, FilesSentToTheHolderArriveOnTheMainRunLoopAsAbsolutePaths) {
  const auto listener = listen();
  ASSERT_TRUE(listener);
  struct stat status {};
  ASSERT_EQ(::stat((folder / FileHandOver::kSocketName).c_str(), &status), 0);
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0600u) << "only the owner may connect";

  // A relative path means something only in the sender's working folder, so it has to be made
  // absolute before it is sent.
  const fs::path relative = fs::relative(folder / "b.qmask");
  EXPECT_TRUE(FileHandOver::send(folder.path(), {folder / "a.vdl", relative}));
  // The send has already been answered, yet the handler has not run, since the main loop has not
  // been driven.
  EXPECT_TRUE(received.empty()) << "nothing is opened off the main run loop";
  deliver();
  EXPECT_EQ(received, (Files{folder / "a.vdl", folder / "b.qmask"}));
  EXPECT_EQ(deliveries, 1);
}

TEST_F(FileHandOverTest, OnlyExistingRegularFilesOfAWellFormedMessageAreTaken) {
  const std::string a = (folder / "a.vdl").string();
  const std::string b = (folder / "b.qmask").string();
  std::string tooMany;
  // The bound is inclusive, which makes one path more than the limit.
  for (size_t i = 0; i <= FileHandOver::kMaxFiles; ++i) tooMany += a + '\0';
  struct Case {
    const char* what;
    std::string message;
    Files taken;
  };
  // Paths that are well formed but not regular files are skipped one by one, while an error in the
  // message's form rejects all of it, including the valid path before the error.
  const Case cases[] = {
      {"two files", a + '\0' + b + '\0', {a, b}},
      {"a folder and a missing file are left out",
       (folder / "folder").string() + '\0' + a + '\0' + (folder / "missing").string() + '\0',
       {a}},
      {"nothing but a folder", (folder / "folder").string() + '\0', {}},
      {"empty", "", {}},
      {"a path without its end", a, {}},
      {"an empty path", a + '\0' + '\0', {}},
      {"a relative path", a + '\0' + "b.qmask" + '\0', {}},
      {"too many files", tooMany, {}},
      {"too long", std::string(FileHandOver::kMaxMessageBytes, '/') + '\0', {}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(FileHandOver::acceptedFiles(row.message), row.taken);
  }
}

TEST_F(FileHandOverTest, ARefusedOrOversizedMessageIsAnsweredAndOpensNothing) {
  const auto listener = listen();
  ASSERT_TRUE(listener);
  // The message is longer than the limit by 4096 bytes, and the sender still gets a proper answer.
  EXPECT_EQ(sendRaw(std::string(FileHandOver::kMaxMessageBytes + 4096, 'x')), "0");
  EXPECT_EQ(sendRaw((folder / "folder").string() + '\0'), "0");
  EXPECT_FALSE(FileHandOver::send(folder.path(), {folder / "missing.vdl"}));
  EXPECT_EQ(sendRaw((folder / "a.vdl").string() + '\0'), "1") << "the listener still serves";
  deliver();
  EXPECT_EQ(received, (Files{folder / "a.vdl"}));
}

TEST_F(FileHandOverTest, AStaleSocketIsReplacedAndTheListenerRemovesOnlyItsOwn) {
  const fs::path socketPath = folder / FileHandOver::kSocketName;
  // A plain file stands in the socket's place, where binding would fail unless it were removed
  // first.
  std::ofstream(socketPath) << "left by a crash";
  auto listener = listen();
  ASSERT_TRUE(listener);
  listener.reset();
  EXPECT_FALSE(fs::exists(socketPath));
  EXPECT_FALSE(FileHandOver::send(folder.path(), {folder / "a.vdl"}, std::chrono::milliseconds(100)))
      << "no one listens";

  auto first = listen();
  // The second listener takes over the path while the first is still alive.
  auto second = listen();
  ASSERT_TRUE(first && second);
  // Removing the path blindly here would cut off the second listener, so the first must notice
  // that the socket is no longer its own.
  first.reset();
  EXPECT_TRUE(fs::exists(socketPath)) << "the newer listener's socket stays";
  EXPECT_TRUE(FileHandOver::send(folder.path(), {folder / "a.vdl"}));
}

}  // namespace
}  // namespace plat
