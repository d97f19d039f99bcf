/*
 * Checks that pruning reduces a session folder to its current state, and does so completely or not
 * at all. A layered folder with old versions and leftovers is built first; the tests then compare
 * its contents byte for byte around a call of pruneSessionOfStore. The work uses hidden folders
 * beside the sessions, .pruning- for the new copy and .pruned- for the old contents, so several
 * tests also check that no hidden entry stays behind. Building a KPSession store clears up after
 * an interrupted swap, which makes it matter whether leftovers are created before or after the
 * store.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SessionFixture.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPSession.h"
#include "document/KPSessionPruner.h"

namespace fs = std::filesystem;

namespace {

class SessionPrunerTest : public SessionFixture {
 protected:
  // A marked session "S" of two layers, with old versions and leftovers:
  // layer 1 (sequence 7) has images 0, 3, 5 and masks 2, 7 and attributes;
  // layer 2 (sequence 0) has an image and no mask.
  fs::path makeLayeredSession() {
    const fs::path folder = makeSession("S", 40, true, 20);
    oZCommon::setSessionFolder("S");
    KPLayerStack stack;
    stack.updateBaseSize({300, 200});
    // The current files of a layer are the highest versions not above its sequence. For sequence 7
    // that means image 5, as there is no 6 or 7, and mask 7.
    stack.addLayer(layer(1, 7, 0.5f));
    stack.addLayer(layer(2, 0, 1.0f));
    EXPECT_TRUE(stack.serialize());
    oZCommon::setSessionFolder("");
    // Each file holds its own name, so the bytes reveal which version a renumbered file came from.
    // Layer 9 is not in the stack; its image, the mask history and the metadata are expected to
    // vanish in a prune.
    for (const char* name : {"layerImage_1_0", "layerImage_1_3", "layerImage_1_5", "layerMask_1_2",
                             "layerMask_1_7", "layerImage_2_0", "layerAttributes_1", "layerImage_9_0",
                             "maskHistory_1_3", "metadata", "projectSnapshot.png", "IDManager"})
      writeFile(folder / name, std::string("bytes of ") + name);
    // Adding files has changed the folder's modification time, so both times are set once more
    // when the last file is written.
    fs::last_write_time(folder / "historyFile", at(40));
    fs::last_write_time(folder, at(20));
    return folder;
  }

  // Looks at the names directly in the data folder, where the pruner's work folders sit beside the
  // sessions.
  std::vector<std::string> hiddenEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(data))
      if (entry.path().filename().string().starts_with("."))
        names.push_back(entry.path().filename().string());
    return names;
  }

  static std::shared_ptr<KPLayer> layer(int32_t id, int32_t sequence, float alpha) {
    auto made = std::make_shared<KPLayer>();
    made->setLayerID(id);
    made->setEditSequence(sequence);
    oZBlendInfo placement;
    placement.alpha = alpha;
    made->setBlendInfo(placement);
    return made;
  }
};

}  // namespace

TEST_F(SessionPrunerTest, KeepsTheCurrentFilesAsVersionZeroWithAnEmptyHistoryInItsPlace) {
  makeSession("Before", 10, true);
  const fs::path folder = makeLayeredSession();
  makeSession("After", 90, true);
  KPSession store(data);
  const auto stackBefore = readFile(folder / "layerStack");

  ASSERT_TRUE(KPSessionPruner::pruneSessionOfStore("S", store));

  // The whole map is compared, so a surplus file fails as well as a missing one. The value for
  // stackInfo is read from the pruned folder itself, which checks its presence and not its bytes.
  std::map<std::string, std::string> expected = {
      {"layerStack", stackBefore},
      {"stackInfo", contents(folder).at("stackInfo")},
      {"layerImage_1_0", "bytes of layerImage_1_5"},
      {"layerMask_1_0", "bytes of layerMask_1_7"},
      {"layerAttributes_1", "bytes of layerAttributes_1"},
      {"layerImage_2_0", "bytes of layerImage_2_0"},
      {"projectSnapshot.png", "bytes of projectSnapshot.png"},
      {"IDManager", "bytes of IDManager"},
      {"mark", ""},
      {"historyFile", ""},
  };
  EXPECT_EQ(contents(folder), expected);
  // The history file is rewritten as empty and the folder replaced, yet both must carry their
  // former times, since the order of the sessions depends on them.
  EXPECT_EQ(fs::last_write_time(folder / "historyFile"), at(40));
  EXPECT_EQ(fs::last_write_time(folder), at(20));
  store.refreshSessionsOrder();
  // The history times are 10, 40 and 90, so S stays at index 1. With a fresh time it would move to
  // the end, index 2.
  EXPECT_EQ(store.getSessionIndex("S"), 1);

  // The document reads back as it stood: same layers, sequences and placements.
  const auto layers = KPLayerStack::readLayersInFolder(folder);
  ASSERT_TRUE(layers);
  ASSERT_EQ(layers->size(), 2u);
  EXPECT_EQ((*layers)[0]->editSequence(), 7);
  EXPECT_FLOAT_EQ((*layers)[0]->blendInfo().alpha, 0.5f);
  // The layer still has sequence 7 while its files are now version 0, so the lookup must go down
  // from 7 to the version that exists.
  EXPECT_EQ((*layers)[0]->getImagePathForReadInFolder(folder), folder / "layerImage_1_0");
  EXPECT_EQ((*layers)[0]->getMaskPathForReadInFolder(folder), folder / "layerMask_1_0");
  EXPECT_EQ(hiddenEntries(), std::vector<std::string>{});
}

// A crash while a new step disposed of the redo list leaves that step's
// version files hidden; they are the newest state and must be the ones kept.
TEST_F(SessionPrunerTest, VersionFilesLeftHiddenByACrashAreKeptAsTheCurrentOnes) {
  const fs::path folder = makeLayeredSession();
  // The folder has no layerImage_1_7 to begin with, and removing a missing file is no error. The
  // hidden image 7 therefore competes with the visible image 5 and must win; the mask and
  // attributes exist in hidden form only.
  for (const char* name : {"layerImage_1_7", "layerMask_1_7", "layerAttributes_1"}) {
    fs::remove(folder / name);
    writeFile(folder / (std::string(name) + ".hidden"), std::string("hidden ") + name);
  }
  KPSession store(data);

  ASSERT_TRUE(KPSessionPruner::pruneSessionOfStore("S", store));

  EXPECT_EQ(readFile(folder / "layerImage_1_0"), "hidden layerImage_1_7");
  EXPECT_EQ(readFile(folder / "layerMask_1_0"), "hidden layerMask_1_7");
  EXPECT_EQ(readFile(folder / "layerAttributes_1"), "hidden layerAttributes_1");
  for (const auto& [name, bytes] : contents(folder)) EXPECT_FALSE(name.ends_with(".hidden")) << name;
}

TEST_F(SessionPrunerTest, DamagedStacksMovedAsideAreKeptUntilTheSessionIsDeleted) {
  const fs::path folder = makeLayeredSession();
  writeFile(folder / "layerStack.damaged", "first damage");
  writeFile(folder / "layerStack.damaged-1", "second damage");
  KPSession store(data);

  ASSERT_TRUE(KPSessionPruner::pruneSessionOfStore("S", store));

  EXPECT_EQ(readFile(folder / "layerStack.damaged"), "first damage");
  EXPECT_EQ(readFile(folder / "layerStack.damaged-1"), "second damage");
}

TEST_F(SessionPrunerTest, RefusesWithoutTouchingAnythingWhenTheSessionCannotBePrunedWhole) {
  const fs::path folder = makeLayeredSession();
  makeSession("Other", 50, true);
  KPSession store(data);
  store.setCurrentSession(store.getSessionIndex("S"));
  const auto before = contents(folder);
  EXPECT_FALSE(KPSessionPruner::pruneSessionOfStore("S", store)) << "the current session";
  EXPECT_EQ(contents(folder), before);

  // The current session is cleared first, so that the next refusal can come from the damaged stack
  // alone.
  store.unsetSession();
  writeFile(folder / "layerStack", "damaged");
  const auto damaged = contents(folder);
  EXPECT_FALSE(KPSessionPruner::pruneSessionOfStore("S", store)) << "an undecodable stack";
  EXPECT_EQ(contents(folder), damaged);

  // The name ".." leads to a directory that does exist, so finding a directory under the name is
  // not enough to accept it as a session.
  for (const char* notASession : {"Missing", "..", ""})
    EXPECT_FALSE(KPSessionPruner::pruneSessionOfStore(notASession, store)) << notASession;
}

TEST_F(SessionPrunerTest, AFailureAtAnyPointLeavesTheSessionExactlyAsItWas) {
  const fs::path folder = makeLayeredSession();
  KPSession store(data);
  // Taken once and used in both rounds, so makeLayeredSession has to produce the same bytes each
  // time it runs.
  const auto before = contents(folder);
  std::vector<std::string> points;

  // Once as on this machine, once with the folder exchange unavailable.
  for (const bool withoutExchange : {false, true}) {
    // Moves the failure one change further with each attempt: failAt 0 fails the first change
    // asked about, failAt 1 the second, and so on. Once the prune succeeds in spite of the hook,
    // the round ends.
    for (size_t failAt = 0;; ++failAt) {
      size_t asked = 0;
      std::string failedPoint;
      const bool pruned = KPSessionPruner::pruneSessionOfStore("S", store, [&](std::string_view change) {
        // Turned down before the counter moves, so in the second round the exchange is always
        // unavailable and the failures reach the two renames used in its place.
        if (withoutExchange && change == "exchange") return true;
        if (asked++ != failAt) return false;
        failedPoint = change;
        return true;
      });
      if (pruned) break;
      points.push_back(failedPoint);
      EXPECT_EQ(contents(folder), before) << "after a failure at " << failedPoint;
      EXPECT_EQ(fs::last_write_time(folder / "historyFile"), at(40));
      EXPECT_EQ(hiddenEntries(), std::vector<std::string>{}) << failedPoint;
    }
    EXPECT_EQ(readFile(folder / "layerImage_1_0"), "bytes of layerImage_1_5");
    EXPECT_EQ(hiddenEntries(), std::vector<std::string>{});
    // The successful last attempt has consumed the old versions, so the next round needs a new
    // folder.
    fs::remove_all(folder);
    makeLayeredSession();
  }
  // Guards the loop itself: had the pruner stopped asking about one of these changes, the attempts
  // above would pass without testing it.
  for (const char* point : {"prepare", "copy layerStack", "copy layerMask_1_0", "mark", "history",
                            "history time", "folder time", "rename aside", "rename in"})
    EXPECT_NE(std::find(points.begin(), points.end(), point), points.end()) << point;
}

TEST_F(SessionPrunerTest, EmptySessionKeepsThumbnailCountersAndMarkAndALeftoverCopyIsReplaced) {
  KPSession store(data);
  const fs::path folder = makeSession("E", 5, false);
  writeFile(folder / "projectSnapshot.png", "thumb");
  writeFile(folder / "IDManager", "ids");
  writeFile(folder / "stackInfo", "stale");
  writeFile(folder / "layerMask_4_0", "stale");
  // Created after the store, because building a store drops such copies; here the pruner itself
  // has to replace it.
  fs::create_directories(data / ".pruning-E" / "junk");

  ASSERT_TRUE(KPSessionPruner::pruneSessionOfStore("E", store));

  // The session was made unmarked, so the mark comes from the prune. With no layer stack,
  // stackInfo and the layer mask belong to nothing and go.
  const std::map<std::string, std::string> expected = {
      {"projectSnapshot.png", "thumb"}, {"IDManager", "ids"}, {"mark", ""}, {"historyFile", ""}};
  EXPECT_EQ(contents(folder), expected);
  EXPECT_EQ(hiddenEntries(), std::vector<std::string>{});
}

TEST_F(SessionPrunerTest, StartPutsBackASessionLeftAsideAndDropsStaleCopies) {
  // A crash between the two renames: the only copy of "S" is the aside one.
  const fs::path folder = makeLayeredSession();
  const auto before = contents(folder);
  fs::rename(folder, data / ".pruned-S");
  fs::create_directories(data / ".pruning-S" / "half");
  // A crash after a finished swap: the old contents are no longer needed.
  makeSession("T", 30, true);
  // T itself exists, so its aside folder is dropped, whereas S exists only as the aside one and is
  // moved back.
  fs::create_directories(data / ".pruned-T" / "old");

  KPSession store(data);

  EXPECT_EQ(contents(folder), before);
  // Renaming keeps the history time, so S at 40 sorts after T at 30.
  EXPECT_EQ(store.getSessionIndex("S"), 1);
  EXPECT_TRUE(fs::exists(data / "T" / "historyFile"));
  EXPECT_EQ(hiddenEntries(), std::vector<std::string>{});
}

TEST_F(SessionPrunerTest, PruningOffTheMainThreadIsRefused) {
  const fs::path folder = makeLayeredSession();
  KPSession store(data);
  const auto before = contents(folder);
  // Starts as true so that the check below passes only if the call really returned false.
  bool pruned = true;
  std::thread([&] { pruned = KPSessionPruner::pruneSessionOfStore("S", store); }).join();
  EXPECT_FALSE(pruned);
  EXPECT_EQ(contents(folder), before);
}
