/*
 * Judges from the local interface list whether traffic could leave the machine. currentInterfaces
 * copies the system's list into plain structs, anyInterfaceReachesOut tests their flags and
 * address ranges, and isReachable joins the two unless an override is set. refresh compares that
 * answer with the one it stored last. The mutex guards just the override and the stored answer,
 * and is not held while interfaces are listed or the notification is posted.
 */
#include "platform/foundation/Reachability.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <array>
#include <cstring>
#include <memory>

namespace plat {
namespace {

bool routableIPv4(const in_addr& address) {
  auto host = ntohl(address.s_addr);
  bool unspecified = host == 0;
  bool linkLocal = (host >> 16) == 0xA9FE;  // 169.254.0.0/16
  bool loopback = (host >> 24) == 127;
  return !unspecified && !linkLocal && !loopback;
}

bool routableIPv6(const in6_addr& address) {
  const auto* bytes = address.s6_addr;
  // The prefix is ten bits: the whole first byte and the top two bits of the second. febf::
  // matches, since 0xBF & 0xC0 is 0x80; fec0:: does not, since its masked byte is 0xC0.
  bool linkLocal = bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80;  // fe80::/10
  static constexpr std::array<unsigned char, 16> kUnspecified{};
  static constexpr std::array<unsigned char, 16> kLoopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  bool unspecified = std::memcmp(bytes, kUnspecified.data(), 16) == 0;
  bool loopback = std::memcmp(bytes, kLoopback.data(), 16) == 0;
  return !linkLocal && !unspecified && !loopback;
}

// Tries the text as IPv4, then as IPv6. Text that is neither, the empty string included, counts as
// not routable.
bool routableAddress(const std::string& text) {
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return routableIPv4(v4);
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return routableIPv6(v6);
  return false;
}

std::string numericAddress(const sockaddr* address) {
  std::array<char, INET6_ADDRSTRLEN> text{};
  if (address->sa_family == AF_INET) {
    sockaddr_in v4;
    // Copied into a properly typed and aligned struct instead of reading through a cast pointer.
    std::memcpy(&v4, address, sizeof v4);
    if (inet_ntop(AF_INET, &v4.sin_addr, text.data(), text.size())) return text.data();
  } else if (address->sa_family == AF_INET6) {
    sockaddr_in6 v6;
    std::memcpy(&v6, address, sizeof v6);
    if (inet_ntop(AF_INET6, &v6.sin6_addr, text.data(), text.size())) return text.data();
  }
  return {};
}

struct InterfaceListDeleter {
  void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

}  // namespace

Reachability& Reachability::shared() {
  static Reachability reachability;
  return reachability;
}

bool Reachability::anyInterfaceReachesOut(const std::vector<NetworkInterface>& interfaces) {
  for (const auto& candidate : interfaces) {
    if (candidate.up && candidate.running && !candidate.loopback && routableAddress(candidate.address))
      return true;
  }
  return false;
}

std::vector<NetworkInterface> Reachability::currentInterfaces() {
  ifaddrs* raw = nullptr;
  if (getifaddrs(&raw) != 0) {
    logWarning("Reachability: cannot list the network interfaces: {}", std::strerror(errno));
    return {};
  }
  std::unique_ptr<ifaddrs, InterfaceListDeleter> list(raw);
  std::vector<NetworkInterface> interfaces;
  for (const ifaddrs* entry = list.get(); entry; entry = entry->ifa_next) {
    // getifaddrs may list an interface without an address. Entries of other families, such as
    // link-layer ones, give an empty text and are skipped below. An interface with several
    // addresses appears once for each.
    if (!entry->ifa_addr) continue;
    auto address = numericAddress(entry->ifa_addr);
    if (address.empty()) continue;
    interfaces.push_back(NetworkInterface{.name = entry->ifa_name ? entry->ifa_name : "",
                                          .up = (entry->ifa_flags & IFF_UP) != 0,
                                          .running = (entry->ifa_flags & IFF_RUNNING) != 0,
                                          .loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0,
                                          .address = std::move(address)});
  }
  return interfaces;
}

bool Reachability::isReachable() const {
  {
    // The lock ends with this block because listing the interfaces touches no member.
    std::lock_guard lock(mutex_);
    if (override_) return *override_;
  }
  return anyInterfaceReachesOut(currentInterfaces());
}

void Reachability::setOverride(std::optional<bool> reachable) {
  std::lock_guard lock(mutex_);
  override_ = reachable;
}

bool Reachability::refresh() {
  // Called before the lock below is taken: isReachable locks the same non-recursive mutex and
  // would deadlock inside it.
  bool reachable = isReachable();
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    // The first refresh has nothing to compare with, so it just records its answer. Answers of
    // true, true, false post once, on the third call.
    changed = lastAnswer_ && *lastAnswer_ != reachable;
    lastAnswer_ = reachable;
  }
  if (changed) {
    NotificationCenter::defaultCenter().post(kChangedNotification, this,
                                             Value::dictionary({{"reachable", Value(reachable)}}));
  }
  return reachable;
}

}  // namespace plat
