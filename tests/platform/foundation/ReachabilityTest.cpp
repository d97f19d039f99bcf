/*
 * Checks how a list of interfaces is judged and when a change of the answer is posted. The
 * judgement is a static function over plain data, so the table needs no network. The last test
 * sets an override before each new answer, so it does not depend on the machine's connection
 * either.
 */
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using plat::NetworkInterface;
using plat::Reachability;

TEST(ReachabilityTest, OnlyARunningOutwardInterfaceCounts) {
  struct Case {
    NetworkInterface interface;
    bool reachesOut;
  };
  // Each refused eth0 row departs from the first row in one field only: a flag or the address.
  // Link-local, unspecified and unparsable addresses all count as not reaching out.
  const Case cases[] = {
      {{"eth0", true, true, false, "192.168.1.20"}, true},
      {{"wlan0", true, true, false, "2001:db8::5"}, true},
      {{"eth0", false, true, false, "192.168.1.20"}, false},  // down
      {{"eth0", true, false, false, "192.168.1.20"}, false},  // no carrier
      {{"lo", true, true, true, "127.0.0.1"}, false},
      {{"lo", true, true, true, "::1"}, false},
      {{"eth0", true, true, false, "169.254.3.4"}, false},  // self-assigned
      {{"eth0", true, true, false, "fe80::1c2d:3e4f"}, false},
      {{"eth0", true, true, false, "0.0.0.0"}, false},
      {{"eth0", true, true, false, "not an address"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Reachability::anyInterfaceReachesOut({c.interface}), c.reachesOut) << c.interface.address;
  }
  EXPECT_FALSE(Reachability::anyInterfaceReachesOut({}));
  // One good interface is enough, even when it comes after one that does not count.
  EXPECT_TRUE(Reachability::anyInterfaceReachesOut(
      {{"lo", true, true, true, "127.0.0.1"}, {"eth0", true, true, false, "10.0.0.2"}}));
}

TEST(ReachabilityTest, TheMachinesInterfacesIncludeTheLoopback) {
  bool sawLoopback = false;
  for (const auto& interface : Reachability::currentInterfaces()) sawLoopback |= interface.loopback;
  EXPECT_TRUE(sawLoopback);
}

TEST(ReachabilityTest, OverrideDecidesAndRefreshPostsChanges) {
  Reachability reachability;
  std::vector<bool> posted;
  // The default center is shared, so the observer asks for this object as sender and ignores posts
  // from any other Reachability.
  auto observation = plat::NotificationCenter::defaultCenter().addObserver(
      Reachability::kChangedNotification, &reachability,
      [&](const plat::Notification& n) { posted.push_back(n.userInfo["reachable"].asBool()); });

  reachability.setOverride(false);
  EXPECT_FALSE(reachability.isReachable());
  EXPECT_FALSE(reachability.refresh());
  EXPECT_TRUE(posted.empty()) << "the first answer is not a change";

  reachability.setOverride(true);
  EXPECT_TRUE(reachability.refresh());
  EXPECT_TRUE(reachability.refresh());
  reachability.setOverride(false);
  reachability.refresh();
  // The refreshes answered false, true, true, false. The first sets the starting point and the
  // repeated true changes nothing, which leaves two posts.
  EXPECT_EQ(posted, (std::vector<bool>{true, false}));
}

}  // namespace
