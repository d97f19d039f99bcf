/*
 * Checks which observers a post reaches, how an observation ends, and on which thread a callback
 * runs. Each test builds its own center, so observers of one test cannot be called by another. An
 * observation ends either through the handle that addObserver returns or, when it was added with
 * an owner pointer, through removeObserver with that pointer. Without a queue the callback has run
 * by the time post returns; with one it waits for the queue's run loop.
 */
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using plat::Notification;
using plat::NotificationCenter;

TEST(NotificationCenterTest, ObserversReceiveTheNamesAndSendersTheyAskFor) {
  int senderA = 0;
  int senderB = 0;
  struct Case {
    const char* observedName;  // "" observes every name
    const void* observedSender;
    const char* postedName;
    const void* postedSender;
    bool delivered;
  };
  // A null observed sender accepts posts from any sender, but the reverse does not hold: an
  // observer that asks for senderA gets nothing from a post with a null sender.
  const Case cases[] = {
      {"layerChanged", nullptr, "layerChanged", &senderA, true},
      {"layerChanged", nullptr, "layerRemoved", &senderA, false},
      {"layerChanged", &senderA, "layerChanged", &senderA, true},
      {"layerChanged", &senderA, "layerChanged", &senderB, false},
      {"layerChanged", &senderA, "layerChanged", nullptr, false},
      {"", nullptr, "anything", &senderB, true},
      {"", &senderB, "anything", &senderA, false},
  };
  for (const Case& c : cases) {
    NotificationCenter center;
    std::vector<Notification> received;
    // The handle has to stay in a local until after the post, because destroying it removes the
    // observer.
    auto observation = center.addObserver(c.observedName, c.observedSender,
                                          [&](const Notification& n) { received.push_back(n); });
    center.post(c.postedName, c.postedSender, plat::Value("info"));
    ASSERT_EQ(received.size(), c.delivered ? 1u : 0u) << c.observedName << " / " << c.postedName;
    if (c.delivered) {
      EXPECT_EQ(received[0].name, c.postedName);
      EXPECT_EQ(received[0].object, c.postedSender);
      EXPECT_EQ(received[0].userInfo.asString(), "info");
    }
  }
}

TEST(NotificationCenterTest, RemovedObserversAreNotCalledEvenDuringTheSameDelivery) {
  NotificationCenter center;
  std::vector<std::string> calls;
  // Declared before the first observer, whose callback captures it, but filled after it, so that
  // "first" is registered ahead of "second" and can remove it before its turn.
  std::optional<NotificationCenter::Observation> second;
  auto first = center.addObserver("tick", nullptr, [&](const Notification&) {
    calls.push_back("first");
    second.reset();  // removes the next observer while this post is delivering
  });
  second.emplace(
      center.addObserver("tick", nullptr, [&](const Notification&) { calls.push_back("second"); }));
  auto third = center.addObserver("tick", nullptr, [&](const Notification&) { calls.push_back("third"); });

  center.post("tick");
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));

  third.remove();
  EXPECT_FALSE(third.isActive());
  EXPECT_TRUE(first.isActive());
  // The first callback resets an optional that is already empty, which does nothing, so this post
  // adds just one more "first".
  center.post("tick");
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "third", "first"}));
}

TEST(NotificationCenterTest, OwnerRemovalEndsAllItsObservations) {
  NotificationCenter center;
  int view = 0;
  int calls = 0;
  // With an owner pointer no handle is kept; the observation lasts until it is removed by the same
  // pointer, with or without a name.
  center.addObserver(&view, "menuDidHide", nullptr, [&](const Notification&) { ++calls; });
  center.addObserver(&view, "willEnterForeground", nullptr, [&](const Notification&) { ++calls; });
  center.removeObserver(&view, "menuDidHide");
  center.post("menuDidHide");
  center.post("willEnterForeground");
  EXPECT_EQ(calls, 1);
  center.removeObserver(&view);
  center.post("willEnterForeground");
  EXPECT_EQ(calls, 1);
}

TEST(NotificationCenterTest, QueuedObserversReceiveOnTheirQueue) {
  auto clock = std::make_shared<plat::VirtualClock>();
  plat::RunLoop::resetMain(clock);
  NotificationCenter center;
  std::atomic<bool> onMain{false};
  auto observation = center.addObserver(
      "saved", nullptr, [&](const Notification&) { onMain = plat::RunLoop::main().isCurrentThread(); },
      plat::DispatchQueue::main());
  std::thread poster([&] { center.post("saved"); });
  poster.join();
  // The post has returned, yet the callback has not run on the main thread. Running the main loop
  // below is what delivers it.
  EXPECT_FALSE(onMain);
  EXPECT_TRUE(plat::RunLoop::main().runUntil([&] { return onMain.load(); }, 30.0));
  plat::RunLoop::resetMain(plat::Clock::steady());
}

TEST(NotificationCenterTest, PostsAndRemovalsFromManyThreadsAreSafe) {
  NotificationCenter center;
  std::atomic<int> calls{0};
  auto steady = center.addObserver("n", nullptr, [&](const Notification&) { ++calls; });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        // The handle dies at the end of each turn, so observers are added and removed while other
        // threads are posting.
        auto transient = center.addObserver("n", nullptr, [](const Notification&) {});
        center.post("n");
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Four threads post 500 times each, and the steady observer must miss none: 4 * 500 = 2000.
  EXPECT_EQ(calls.load(), 2000);
}

}  // namespace
