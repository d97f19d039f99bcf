#pragma once

// Whether an internet connection looks reachable: some network interface is
// up and running, is not the loopback and has an address that can route
// beyond the link (not 169.254.x.x or fe80::). It does not probe a server, so
// it answers at once, and it can be overridden (tests, offline modes).

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace plat {

struct NetworkInterface {
  std::string name;
  bool up = false;
  bool running = false;
  bool loopback = false;
  std::string address;  // numeric IPv4 or IPv6 text
};

class Reachability {
 public:
  // Posted on the default notification centre by refresh() when the answer
  // changes; userInfo {"reachable": bool}.
  static constexpr const char* kChangedNotification = "ReachabilityChanged";

  static Reachability& shared();

  bool isReachable() const;
  // A set value replaces what the interfaces say until reset with nullopt.
  void setOverride(std::optional<bool> reachable);
  // Takes the answer again; posts kChangedNotification when it changed since
  // the last refresh. Answers the new value.
  bool refresh();

  static bool anyInterfaceReachesOut(const std::vector<NetworkInterface>& interfaces);
  static std::vector<NetworkInterface> currentInterfaces();

 private:
  mutable std::mutex mutex_;
  std::optional<bool> override_;
  std::optional<bool> lastAnswer_;
};

}  // namespace plat
