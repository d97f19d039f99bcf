/*
 * Passes file paths from a later start of the program to the one already holding the data folder,
 * over a Unix socket inside that folder. send() writes absolute paths, each ended by a zero byte,
 * closes its sending side and waits for a one-character answer. On the other side a listener
 * thread takes one connection at a time, checks its user, reads the message up to its end, filters
 * it with acceptedFiles() and answers. Accepted files then go to the receiver on the main run
 * loop. The destructor stops and joins the thread before it removes the socket.
 */
#include "platform/foundation/FileHandOver.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace plat {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

// A message that has not arrived whole by then is refused.
constexpr auto kMessageDeadline = std::chrono::seconds(3);
// Longer than the message deadline, because the listener serves one connection at a time and may
// first spend that long on another sender.
constexpr auto kAnswerDeadline = std::chrono::seconds(10);
constexpr char kTaken = '1';
constexpr char kRefused = '0';

std::optional<sockaddr_un> socketAddress(const fs::path& folder) {
  const std::string path = (folder / FileHandOver::kSocketName).string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating zero must fit too: with the 108 bytes Linux gives sun_path, 107 characters is
  // the longest path accepted.
  if (path.size() >= sizeof(address.sun_path)) {
    logWarning("FileHandOver: the socket path {} is longer than a socket address allows", path);
    return std::nullopt;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

const sockaddr* asSocketAddress(const sockaddr_un& address) {
  return reinterpret_cast<const sockaddr*>(&address);
}

bool waitFor(int fd, short events, SteadyClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
  if (left.count() <= 0) return false;
  pollfd entry{fd, events, 0};
  return ::poll(&entry, 1, int(left.count())) == 1 && (entry.revents & events);
}

// Up to `limit` + 1 bytes until the peer ends its side; nothing on a timeout.
std::optional<std::string> readMessage(int fd, size_t limit, SteadyClock::time_point deadline) {
  std::string message;
  char buffer[4096];
  // The deadline covers the whole message, so a peer sending a byte now and then cannot extend it.
  // Reading stops once the limit is passed; the oversized result is returned as it is, and
  // acceptedFiles() refuses it by its size.
  while (message.size() <= limit) {
    if (!waitFor(fd, POLLIN, deadline)) return std::nullopt;
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got == 0) return message;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    message.append(buffer, size_t(got));
  }
  return message;
}

bool sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a peer that has gone into an error return; without it SIGPIPE would by
    // default end the process. A send may take only part of the bytes, hence the loop.
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(size_t(sent));
  }
  return true;
}

// The holder may be starting and not listen yet: tries again until `giveUp`.
FileDescriptor connectWithin(const sockaddr_un& address, SteadyClock::time_point giveUp) {
  for (;;) {
    // Each try uses a fresh socket, and the time is checked only after a failure, so even zero
    // patience gets one attempt.
    FileDescriptor attempt(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (attempt && ::connect(attempt.get(), asSocketAddress(address), sizeof address) == 0) return attempt;
    if (SteadyClock::now() >= giveUp) {
      logWarning("FileHandOver: no editor listens on {}: {}", address.sun_path, std::strerror(errno));
      return FileDescriptor();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The kernel records the peer's credentials when it connects, so the sender cannot choose what is
// compared here.
bool fromOwnUser(int connection) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

}  // namespace

struct FileHandOver::Listener {
  void run() {
    pollfd entries[2] = {{socket.get(), POLLIN, 0}, {stop.get(), POLLIN, 0}};
    for (;;) {
      if (::poll(entries, 2, -1) < 0) {
        if (errno == EINTR) continue;
        logError("FileHandOver: waiting on {} failed: {}", path.string(), std::strerror(errno));
        return;
      }
      // Checked first, so a stop request wins over a connection that is also waiting. The event is
      // not read back and thus stays signalled.
      if (entries[1].revents) return;
      if (entries[0].revents & POLLIN) serveOne();
    }
  }

  void serveOne() const {
    const FileDescriptor connection(::accept4(socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection) return;
    if (!fromOwnUser(connection.get())) {
      logWarning("FileHandOver: a connection from another user is refused");
      return;
    }
    const auto message =
        readMessage(connection.get(), kMaxMessageBytes, SteadyClock::now() + kMessageDeadline);
    // An empty list stands for every kind of refusal: a message that timed out, one that is
    // malformed, or one naming no existing regular file.
    std::vector<fs::path> files = message ? acceptedFiles(*message) : std::vector<fs::path>{};
    if (!message) logWarning("FileHandOver: a message did not arrive whole in time; it is refused");
    // The answer goes out before the receiver runs, so "taken" means accepted, not opened. The
    // sender does not have to wait for the main loop.
    sendAll(connection.get(), std::string(1, files.empty() ? kRefused : kTaken));
    if (files.empty()) return;
    RunLoop::main().perform(
        [receive = receive, files = std::move(files)]() mutable { receive(std::move(files)); });
  }

  // Only the socket this listener made: a later holder may have made its own.
  void removeSocket() const {
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && status.st_ino == inode) ::unlink(path.c_str());
  }

  FileDescriptor socket;
  FileDescriptor stop;
  fs::path path;
  // The inode of the socket file as bound in listen(), by which removeSocket() tells it from one
  // made later at the same path.
  ino_t inode;
  Receiver receive;
  std::thread thread;
};

std::unique_ptr<FileHandOver> FileHandOver::listen(const fs::path& folder, Receiver receive) {
  const auto address = socketAddress(folder);
  if (!address) return nullptr;
  const fs::path path = address->sun_path;
  // Whoever listens holds the data folder, so a socket left here is stale.
  ::unlink(path.c_str());
  FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  FileDescriptor stop(::eventfd(0, EFD_CLOEXEC));
  struct stat status {};
  // The order matters: bind() creates the file, chmod() limits it to its owner, and only then does
  // listen() let connections in, so none can arrive under the wider permissions the file may have
  // had at first. lstat() notes the inode in between.
  if (!socket || !stop || ::bind(socket.get(), asSocketAddress(*address), sizeof *address) != 0 ||
      ::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::lstat(path.c_str(), &status) != 0 ||
      ::listen(socket.get(), 8) != 0) {
    logWarning("FileHandOver: cannot listen on {}: {}; files given to a later start are not opened here",
               path.string(), std::strerror(errno));
    return nullptr;
  }
  auto listener = std::make_unique<Listener>(Listener{.socket = std::move(socket),
                                                      .stop = std::move(stop),
                                                      .path = path,
                                                      .inode = status.st_ino,
                                                      .receive = std::move(receive),
                                                      .thread = {}});
  // Started last, when the listener is complete and at its final heap address. The raw pointer
  // stays valid because the destructor joins the thread before the listener is freed.
  listener->thread = std::thread([raw = listener.get()] { raw->run(); });
  return std::unique_ptr<FileHandOver>(new FileHandOver(std::move(listener)));
}

FileHandOver::FileHandOver(std::unique_ptr<Listener> listener) : listener_(std::move(listener)) {}

FileHandOver::~FileHandOver() {
  // An eventfd takes writes of exactly eight bytes; a nonzero value makes it readable and wakes
  // the poll in run().
  const uint64_t one = 1;
  if (::write(listener_->stop.get(), &one, sizeof one) != sizeof one)
    logError("FileHandOver: the listener on {} could not be told to stop", listener_->path.string());
  // May wait for a connection that is being served, since the thread looks at the stop event only
  // between connections.
  listener_->thread.join();
  listener_->removeSocket();
}

// True means that the listener took at least one file: paths that are not regular files are
// skipped there without failing the rest.
bool FileHandOver::send(const fs::path& folder, const std::vector<fs::path>& files,
                        std::chrono::milliseconds patience) {
  const auto address = socketAddress(folder);
  if (!address || files.empty()) return false;
  std::string message;
  for (const fs::path& file : files) {
    std::error_code error;
    // The receiving process may have another working directory, so relative paths are resolved
    // here: "a.txt" sent from /work travels as "/work/a.txt" and a zero byte.
    const fs::path absolute = fs::absolute(file, error);
    message += (error ? file : absolute).lexically_normal().string();
    message += '\0';
  }
  if (message.size() > kMaxMessageBytes) {
    logWarning("FileHandOver: {} files are more than one message can hand over", files.size());
    return false;
  }
  const FileDescriptor connection = connectWithin(*address, SteadyClock::now() + patience);
  if (!connection) return false;
  // Ending the sending side is what marks the message as complete; without it the listener would
  // read on until its deadline and refuse.
  if (!sendAll(connection.get(), message) || ::shutdown(connection.get(), SHUT_WR) != 0) return false;
  // This returns only once the listener closes the connection, which it does at the end of
  // serveOne().
  const auto answer = readMessage(connection.get(), 1, SteadyClock::now() + kAnswerDeadline);
  return answer && *answer == std::string(1, kTaken);
}

std::vector<fs::path> FileHandOver::acceptedFiles(std::string_view message) {
  // The required final zero byte also guarantees that every find() below succeeds.
  if (message.empty() || message.size() > kMaxMessageBytes || message.back() != '\0') {
    logWarning("FileHandOver: a message of {} bytes is not a list of paths; it is refused", message.size());
    return {};
  }
  std::vector<fs::path> files;
  size_t count = 0;
  // For "/a", zero, "/b", zero (6 bytes) the ends are found at 2 and 5, giving "/a" and "/b";
  // start then becomes 6 and the loop stops.
  for (size_t start = 0; start < message.size();) {
    const size_t end = message.find('\0', start);
    const fs::path path(message.substr(start, end - start));
    start = end + 1;
    // Such a path spoils the whole message, including files already collected. A path that merely
    // names no regular file is left out, but still counts towards kMaxFiles.
    if (++count > kMaxFiles || path.empty() || !path.is_absolute()) {
      logWarning("FileHandOver: a message with more than {} files or a path that is not absolute is refused",
                 kMaxFiles);
      return {};
    }
    std::error_code error;
    if (fs::is_regular_file(path, error)) {
      files.push_back(path);
    } else {
      logWarning("FileHandOver: {} is not a file; it is not opened", path.string());
    }
  }
  return files;
}

}  // namespace plat
