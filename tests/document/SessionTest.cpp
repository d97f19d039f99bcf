/*
 * Lays out session folders by hand, opens a KPSession store on them and checks what it lists,
 * deletes and remembers. A folder counts as a session when it holds a history file and its name
 * has no leading dot; an unmarked session is disposable and goes when a store opens or another
 * session becomes current. Folders added behind the store's back appear after
 * refreshSessionsOrder(). The current session is mirrored in oZCommon's session folder and the
 * last one in the sessionsInfo property list, so the tests compare these with the store's own
 * answer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SessionFixture.h"
#include "document/KPSession.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/Image.h"
#include "platform/imageio/ImageDestination.h"

namespace fs = std::filesystem;

namespace {

class SessionTest : public SessionFixture {
 protected:
  static std::vector<std::string> listed(const KPSession& store) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < store.numberOfSessions(); ++i) names.push_back(*store.getSessionAtIndex(i));
    return names;
  }

  void writeLastSession(const std::string& name) const {
    // ASSERT_TRUE returns from the function it stands in, so this helper must return void, and a
    // failure here doesn't by itself end the calling test.
    ASSERT_TRUE(
        plat::PropertyList::write(plat::Value::dictionary({{"lastSession", name}}), data / "sessionsInfo"));
  }

  // An unreadable file and a missing key both give "", so an empty result doesn't tell which it
  // was.
  std::string storedLastSession() const {
    const auto info = plat::PropertyList::read(data / "sessionsInfo");
    const plat::Value* last = info ? info->find("lastSession") : nullptr;
    return last ? last->asString() : "";
  }
};

}  // namespace

TEST_F(SessionTest, ListsOnlySessionFoldersOldestHistoryFirstWithFolderTimeBreakingTies) {
  // The second argument orders the sessions, 10 before 30. A and B tie at 10, and the fourth
  // argument settles it: 2 for B comes before 5 for A.
  makeSession("C", 30, true);
  makeSession("A", 10, true, 5);
  makeSession("B", 10, true, 2);
  // Not sessions, whatever else they hold; never listed and never pruned.
  makeSession(".hidden", 1, false);
  fs::create_directories(data / "NoHistory");
  // The right name on a directory isn't enough; the history must be a file.
  fs::create_directories(data / "HistoryIsFolder" / "historyFile");
  writeFile(data / "PlainFile", "x");

  KPSession store(data);

  EXPECT_EQ(listed(store), (std::vector<std::string>{"B", "A", "C"}));
  EXPECT_EQ(store.getSessionIndex("A"), 1);
  // Lookup respects case and answers -1 for a name that isn't listed.
  EXPECT_EQ(store.getSessionIndex("a"), -1);
  EXPECT_EQ(store.getSessionAtIndex(-1), std::nullopt);
  // Valid indexes are 0 to 2 here, so 3 is the first one past the end.
  EXPECT_EQ(store.getSessionAtIndex(3), std::nullopt);
  for (const char* kept : {".hidden", "NoHistory", "HistoryIsFolder", "PlainFile"})
    EXPECT_TRUE(fs::exists(data / kept)) << kept;
}

TEST_F(SessionTest, CreationDeletesUnmarkedSessionsAndKeepsALastSessionOnlyWhileListed) {
  {
    KPSession empty(data);
    EXPECT_EQ(empty.numberOfSessions(), 0);
    EXPECT_EQ(empty.getCurrentSession(), std::nullopt);
    EXPECT_EQ(empty.lastActiveSession(), std::nullopt);
  }
  makeSession("Kept", 1, true);
  makeSession("Scratch", 2, false);
  struct Case {
    std::string stored;
    std::optional<std::string> expected;
  };
  for (const Case& c :
       std::vector<Case>{{"Kept", "Kept"}, {"Scratch", std::nullopt}, {"Gone", std::nullopt}}) {
    writeLastSession(c.stored);
    KPSession store(data);
    EXPECT_EQ(listed(store), std::vector<std::string>{"Kept"});
    EXPECT_FALSE(fs::exists(data / "Scratch"));
    EXPECT_EQ(store.lastActiveSession(), c.expected) << c.stored;
    // Opening a store recalls the last active session but opens none: the current one stays empty
    // until it is switched to or created.
    EXPECT_EQ(store.getCurrentSession(), std::nullopt);
  }
  // Bytes that don't parse count as no last session, not as a failure to open.
  writeFile(data / "sessionsInfo", "not a property list");
  EXPECT_EQ(KPSession(data).lastActiveSession(), std::nullopt);
}

TEST_F(SessionTest, NewSessionIsCurrentAtOnceAndListedOnceItsHistoryExists) {
  makeSession("Old", 1, true);
  KPSession store(data);

  const std::string name = store.createNewSession();

  EXPECT_EQ(name.size(), 36u);
  // The name is already current in the store, in oZCommon and in sessionsInfo while the list still
  // holds one session, so code that looks up the current session's index must cope with -1.
  EXPECT_EQ(store.getCurrentSession(), name);
  EXPECT_EQ(oZCommon::sessionFolder(), name);
  EXPECT_EQ(store.getSessionIndex(name), -1);
  EXPECT_EQ(store.numberOfSessions(), 1);
  EXPECT_EQ(storedLastSession(), name);

  // The editor's first write makes the folder, the history makes it a session.
  writeFile(oZCommon::getLibraryPathForFileForSession("historyFile", true), "");
  store.refreshSessionsOrder();
  EXPECT_EQ(listed(store), (std::vector<std::string>{"Old", name}));
}

TEST_F(SessionTest, SwitchingDeletesUnmarkedSessionsOtherThanTheNewCurrentOne) {
  makeSession("Marked", 1, true);
  KPSession store(data);
  // Made after the store opened, so the deletion at opening misses them. The refresh lists
  // unmarked sessions without deleting them.
  makeSession("Unmarked", 2, false);
  makeSession("Other", 3, false);
  store.refreshSessionsOrder();

  // The index refers to the list before the switch: Marked 0, Unmarked 1, Other 2. Switching
  // deletes Other and shortens the list, so indexes are looked up afresh by name each time.
  store.setCurrentSession(store.getSessionIndex("Unmarked"));
  EXPECT_EQ(store.getCurrentSession(), "Unmarked");
  EXPECT_TRUE(fs::exists(data / "Unmarked")) << "the session just opened stays";
  EXPECT_FALSE(fs::exists(data / "Other"));
  EXPECT_EQ(listed(store), (std::vector<std::string>{"Marked", "Unmarked"}));

  store.setCurrentSession(store.getSessionIndex("Marked"));
  EXPECT_FALSE(fs::exists(data / "Unmarked"));
  EXPECT_EQ(listed(store), std::vector<std::string>{"Marked"});
  EXPECT_EQ(store.lastActiveSession(), "Marked");
  EXPECT_EQ(storedLastSession(), "Marked");
  EXPECT_EQ(oZCommon::sessionFolder(), "Marked");

  // An index equal to the count is past the end and changes nothing, whereas -1 below clears the
  // current session.
  store.setCurrentSession(store.numberOfSessions());
  EXPECT_EQ(store.getCurrentSession(), "Marked");
  store.setCurrentSession(-1);
  EXPECT_EQ(store.getCurrentSession(), std::nullopt);
  EXPECT_EQ(oZCommon::sessionFolder(), "");
  EXPECT_EQ(storedLastSession(), "Marked") << "only a switch writes the last session";
}

TEST_F(SessionTest, MarkingNeedsTheFolderAndDeletionLeavesTheCurrentSessionSet) {
  KPSession store(data);
  // Nothing is current yet, so this does nothing. Marking a missing name must not create its
  // folder either.
  store.markCurrentSession();
  store.markSession("Missing");
  EXPECT_FALSE(fs::exists(data / "Missing"));

  makeSession("S", 1, false);
  store.markSession("S");
  EXPECT_TRUE(store.isSessionMarked("S"));
  store.refreshSessionsOrder();
  store.setCurrentSession(0);
  store.deleteSessions({"S"});
  EXPECT_FALSE(fs::exists(data / "S"));
  EXPECT_EQ(store.numberOfSessions(), 0);
  // Deletion empties the list but leaves the current name alone, so getCurrentSession() can name a
  // folder that is gone.
  EXPECT_EQ(store.getCurrentSession(), "S");
}

TEST_F(SessionTest, NamesThatAreNotPlainFolderNamesReachNothing) {
  makeSession("S", 1, true);
  fs::create_directories(temp / "outside");
  KPSession store(data);
  // Joined to the data path, "" and "." would mean the data folder itself, ".." its parent and
  // "S/historyFile" a file inside a session, so a deletion that took them literally would destroy
  // far more than one session.
  store.deleteSessions({"", ".", "..", "../outside", "S/historyFile", ".hidden"});
  // Taken literally, this would write a mark file in the parent folder, which the check on
  // Library/mark would catch.
  store.markSession("..");
  EXPECT_TRUE(fs::exists(data / "S" / "historyFile"));
  EXPECT_TRUE(fs::exists(temp / "outside"));
  EXPECT_FALSE(fs::exists(temp / "Library" / "mark"));
  EXPECT_EQ(store.numberOfSessions(), 1);
}

TEST_F(SessionTest, DuplicateStandsBeforeItsSourceUntilTheNextRefresh) {
  makeSession("A", 1, true);
  const fs::path source = makeSession("B", 2, true);
  writeFile(source / "layerStack", "stack bytes");
  KPSession store(data);

  // Only listed sessions can be duplicated; others give nullopt.
  EXPECT_EQ(store.createDuplicate("Unlisted"), std::nullopt);
  const auto copy = store.createDuplicate("B");
  ASSERT_TRUE(copy);
  EXPECT_EQ(listed(store), (std::vector<std::string>{"A", *copy, "B"}));
  EXPECT_EQ(contents(data / *copy), contents(source));
  // The copy has to be marked, or the next switch or opening would delete it as disposable.
  EXPECT_TRUE(store.isSessionMarked(*copy));

  // Its history file is newer than both once copied, so it moves last.
  store.refreshSessionsOrder();
  EXPECT_EQ(listed(store), (std::vector<std::string>{"A", "B", *copy}));
  for (const auto& entry : fs::directory_iterator(data))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << "no staging copy is left";
}

// A copy cut short by a crash is never listed, so nothing in the program
// would ever delete it: the store does so when it opens the data folder.
TEST_F(SessionTest, ACopyCutShortByACrashIsRemovedAtTheNextStart) {
  makeSession("A", 1, true);
  // It has a history file, so only the name keeps it out of the list. The dot alone doesn't get it
  // deleted: the first test expects a plain .hidden folder to survive.
  const fs::path leftover = data / ".duplicating-COPY";
  fs::create_directories(leftover);
  writeFile(leftover / "layerStack", "half a copy");
  writeFile(leftover / "historyFile", "history");

  KPSession store(data);

  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_EQ(listed(store), (std::vector<std::string>{"A"}));
}

TEST_F(SessionTest, SnapshotIsReadWhateverItsBytesAndMissingOnesGiveNothing) {
  const fs::path folder = makeSession("S", 1, true);
  makeSession("T", 2, true);
  writeFile(data / "T" / "projectSnapshot.png", "not an image");
  // JPEG bytes go under a .png name, so the reader has to go by content and not by extension.
  auto jpeg = plat::imageio::ImageDestination::create("public.jpeg", 0.8);
  ASSERT_TRUE(jpeg);
  jpeg->addImage(plat::graphics::Image(6, 4));
  ASSERT_TRUE(jpeg->finalizeToFile(folder / "projectSnapshot.png"));
  KPSession store(data);

  const auto snapshot = store.snapshotForSession("S");
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->pixelWidth(), 6);
  // A snapshot that can't be decoded and a session that doesn't exist give the same nullopt.
  EXPECT_EQ(store.snapshotForSession("T"), std::nullopt);
  EXPECT_EQ(store.snapshotForSession("Missing"), std::nullopt);
}
