// An X error that says the editor's window is gone marks it gone (the run
// loop then closes as for a close request) instead of reaching Xlib's
// handler, which would end the process with nothing saved; other errors go
// on as before, and after the window is gone its teardown's errors are
// taken too, also once SDL's video system has put back the handler it found.
// A connection the window system closes counts as the window gone too,
// where Xlib would end the process.

#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/WindowSystemErrors.h"

namespace plat::ui {
namespace {

constexpr unsigned long kWindow = 0x4200007;

XErrorEvent errorAbout(unsigned long resource, int code) {
  XErrorEvent error{};
  error.resourceid = resource;
  error.error_code = static_cast<unsigned char>(code);
  return error;
}

XErrorHandler handlerInPlace() {
  const XErrorHandler current = XSetErrorHandler(nullptr);
  XSetErrorHandler(current);
  return current;
}

XErrorHandler xlibDefault() {
  const XErrorHandler current = XSetErrorHandler(nullptr);
  const XErrorHandler fallback = XSetErrorHandler(current);
  return fallback;
}

// SDL's video system: at its start it keeps the handler it finds and puts
// its own in front, which hands every error on to the kept one; before it
// closes its display it puts the kept one back.
XErrorHandler gKeptBySdl = nullptr;
int sdlSafetyNet(Display* display, XErrorEvent* error) {
  return gKeptBySdl ? gKeptBySdl(display, error) : 0;
}

TEST(WindowSystemErrorsTest, OnlyTheWatchedWindowGoneCountsAsAClose) {
  for (const int goneCode : {BadWindow, BadDrawable}) {
    const auto errors = WindowSystemErrors::watch(kWindow, nullptr);
    EXPECT_FALSE(WindowSystemErrors::take(BadWindow, kWindow + 1)) << "another window's error goes on";
    EXPECT_FALSE(WindowSystemErrors::take(BadMatch, kWindow)) << "an error that does not say it is gone";
    EXPECT_FALSE(errors->windowGone());
    EXPECT_TRUE(WindowSystemErrors::take(goneCode, kWindow));
    EXPECT_TRUE(errors->windowGone());
    EXPECT_TRUE(WindowSystemErrors::take(BadMatch, kWindow + 1)) << "the teardown's errors are expected";
  }
  EXPECT_TRUE(WindowSystemErrors::take(BadMatch, kWindow + 1)) << "closing the video system still meets it";
}

// The order of the editor's start: the handler is taken, then SDL starts,
// then the window is watched; the window goes, and SDL quits.
TEST(WindowSystemErrorsTest, TheHandlerSdlPutsBackAtItsQuitStillTakesTheGoneWindowsErrors) {
  WindowSystemErrors::takeForProcess();
  gKeptBySdl = XSetErrorHandler(sdlSafetyNet);
  ASSERT_NE(gKeptBySdl, xlibDefault());
  const auto errors = WindowSystemErrors::watch(kWindow, nullptr);
  XErrorEvent gone = errorAbout(kWindow, BadWindow);
  EXPECT_EQ(handlerInPlace()(nullptr, &gone), 0);
  EXPECT_TRUE(errors->windowGone());

  XSetErrorHandler(gKeptBySdl);
  const XErrorHandler afterQuit = handlerInPlace();
  ASSERT_NE(afterQuit, xlibDefault()) << "Xlib's handler would end the process at the next error";
  XErrorEvent late = errorAbout(kWindow, BadWindow);
  EXPECT_EQ(afterQuit(nullptr, &late), 0);
  WindowSystemErrors::takeForProcess();
  EXPECT_EQ(handlerInPlace(), afterQuit) << "taken once";
}

// Just enough of an X server on an abstract socket for Xlib to open a
// display (one 24-bit screen) and for the requests that answer to get an
// empty answer; closing it cuts the connection as xkill does.
class TinyXServer {
 public:
  TinyXServer() {
    for (int number = 240; number < 340 && listener_ < 0; ++number) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
      std::memcpy(address.sun_path + 1, name.data(), name.size());
      const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
      if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd, 1) == 0) {
        listener_ = fd;
        name_ = ":" + std::to_string(number);
      } else {
        ::close(fd);
      }
    }
    if (listener_ >= 0) thread_ = std::thread([this] { serve(); });
  }
  ~TinyXServer() {
    cut();
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
  }
  TinyXServer(const TinyXServer&) = delete;
  TinyXServer& operator=(const TinyXServer&) = delete;

  const std::string& displayName() const { return name_; }
  void cut() {
    const int client = client_;
    if (client >= 0) ::shutdown(client, SHUT_RDWR);
  }

 private:
  static bool readAll(int fd, void* into, size_t size) {
    auto* bytes = static_cast<uint8_t*>(into);
    while (size > 0) {
      const ssize_t got = ::read(fd, bytes, size);
      if (got <= 0) return false;
      bytes += got;
      size -= static_cast<size_t>(got);
    }
    return true;
  }
  static void put16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(value & 0xff);
    out.push_back(value >> 8);
  }
  static void put32(std::vector<uint8_t>& out, uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
  }

  // Little-endian, as the client says it is ('l').
  static std::vector<uint8_t> setupReply() {
    std::vector<uint8_t> body;
    for (const uint32_t value : {0u, 0x00200000u, 0x001fffffu, 0u}) put32(body, value);
    put16(body, 4);      // vendor length
    put16(body, 65535);  // maximum request length
    for (const uint8_t value : {1, 1, 0, 0, 32, 32, 8, 255}) body.push_back(value);
    put32(body, 0);
    for (const char c : std::string("Tiny")) body.push_back(static_cast<uint8_t>(c));
    for (const uint8_t value : {24, 32, 32, 0, 0, 0, 0, 0}) body.push_back(value);       // pixmap format
    for (const uint32_t value : {0x100u, 0x20u, 0xffffffu, 0u, 0u}) put32(body, value);  // root screen
    for (const uint16_t value : {640, 480, 170, 130, 1, 1}) put16(body, value);
    put32(body, 0x21);
    for (const uint8_t value : {0, 0, 24, 1}) body.push_back(value);
    for (const uint8_t value : {24, 0, 1, 0, 0, 0, 0, 0}) body.push_back(value);  // depth, one visual
    put32(body, 0x21);
    for (const uint8_t value : {4, 8}) body.push_back(value);  // TrueColor, 8 bits
    put16(body, 256);
    for (const uint32_t value : {0xff0000u, 0xff00u, 0xffu, 0u}) put32(body, value);
    std::vector<uint8_t> reply{1, 0};
    put16(reply, 11);
    put16(reply, 0);
    put16(reply, static_cast<uint16_t>(body.size() / 4));
    reply.insert(reply.end(), body.begin(), body.end());
    return reply;
  }

  void serve() {
    client_ = ::accept(listener_, nullptr, nullptr);
    std::array<uint8_t, 12> hello{};
    if (client_ < 0 || !readAll(client_, hello.data(), hello.size())) return;
    const auto padded = [](unsigned n) { return (n + 3u) & ~3u; };
    std::vector<uint8_t> authorisation(padded(hello[6] | hello[7] << 8) + padded(hello[8] | hello[9] << 8));
    if (!readAll(client_, authorisation.data(), authorisation.size())) return;
    const auto reply = setupReply();
    if (::write(client_, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size())) return;
    // InternAtom, GetProperty, GetInputFocus, QueryExtension: the requests
    // that wait for an answer while a display opens and syncs.
    constexpr std::array<uint8_t, 4> kAnswered{16, 20, 43, 98};
    uint16_t sequence = 0;
    for (;;) {
      std::array<uint8_t, 4> header{};
      if (!readAll(client_, header.data(), header.size())) return;
      std::vector<uint8_t> rest(size_t(header[2] | header[3] << 8) * 4 - 4);
      if (!rest.empty() && !readAll(client_, rest.data(), rest.size())) return;
      ++sequence;
      if (std::find(kAnswered.begin(), kAnswered.end(), header[0]) == kAnswered.end()) continue;
      std::array<uint8_t, 32> answer{1, 0, static_cast<uint8_t>(sequence & 0xff),
                                     static_cast<uint8_t>(sequence >> 8)};
      if (::write(client_, answer.data(), answer.size()) != 32) return;
    }
  }

  int listener_ = -1;
  std::atomic<int> client_{-1};
  std::string name_;
  std::thread thread_;
};

// Xlib's handler for a lost connection ends the process with status 1; on the
// watched window's connection the loss marks the window gone, and later calls
// on that connection return at once.
void loseTheWatchedConnection() {
  ::setenv("XAUTHORITY", "/nonexistent", 1);
  WindowSystemErrors::takeForProcess();
  TinyXServer server;
  if (server.displayName().empty()) std::_Exit(3);
  Display* display = XOpenDisplay(server.displayName().c_str());
  if (!display) std::_Exit(4);
  const auto errors = WindowSystemErrors::watch(0x200001, display);
  XSync(display, False);
  if (errors->windowGone()) std::_Exit(5);
  server.cut();
  XSync(display, False);
  XSync(display, False);
  std::_Exit(errors->windowGone() && WindowSystemErrors::connectionLost() ? 0 : 6);
}

TEST(WindowSystemErrorsTest, AConnectionTheWindowSystemClosesCountsAsTheWindowGone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(loseTheWatchedConnection(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace plat::ui
