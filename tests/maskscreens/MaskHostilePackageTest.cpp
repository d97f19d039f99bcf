/*
 * Feeds malformed mask packages to both ways a package can enter the library and checks that each
 * is refused without leaving a trace on disk. Each case starts from the files of one genuinely
 * saved mask and spoils a single aspect, so that the refusal can be put down to that aspect. The
 * packages are built once, copied to Documents for the browser's import, and then staged one by
 * one for the installer. Listings of the data folder taken before and after must be equal, which
 * covers leftovers in working folders as well as in the library.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "MaskLibraryFixture.h"
#include "core/KPPackageInstaller.h"
#include "core/oZImage8Bit.h"
#include "maskscreens/KPMaskBrowserContainer.h"
#include "maskscreens/oZFileEncryptor.h"
#include "platform/foundation/PropertyList.h"
#include "support/TempDir.h"
#include "support/ZipFixtures.h"

namespace fs = std::filesystem;
using testsupport::ZipEntry;

namespace {

std::string bytesOf(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

std::string alphaText(int width, int height) {
  // Writes a correctly formed compressed alpha of the given size, so a case built on it differs
  // from the saved mask only in its dimensions.
  std::ostringstream out;
  oZImage8Bit(plat::Size{double(width), double(height)}, 9).serializeCompressedToFile(out);
  return out.str();
}

class MaskHostilePackageTest : public MaskLibraryFixture {
 protected:
  void SetUp() override {
    MaskLibraryFixture::SetUp();
    makeCurrentLayer(24, 16);
    oZMaskLibrary saving(library());
    ASSERT_TRUE(saving.saveCurrentMask());
    // The saved files become the template for each case. The mask is 24 x 16, which the alpha
    // cases rely on.
    good = filesIn(saving.currentMaskFolder());
  }

  std::vector<ZipEntry> goodEntries() const {
    std::vector<ZipEntry> entries;
    for (const auto& [name, bytes] : good) entries.push_back({name, bytesOf(bytes), {}});
    return entries;
  }
  // The good files with one of them in other bytes.
  std::vector<ZipEntry> replaced(const std::string& name, const std::string& contents) const {
    // The entry keeps its place in the archive and only its bytes change. A name that matches
    // nothing would leave the package intact.
    auto entries = goodEntries();
    for (auto& entry : entries) {
      if (entry.name == name) entry.contents = contents;
    }
    return entries;
  }
  std::vector<ZipEntry> plus(ZipEntry extra) const {
    auto entries = goodEntries();
    // The additional entry goes last, after the complete set of good files, so a reader meets it
    // only once the good ones have passed.
    entries.push_back(std::move(extra));
    return entries;
  }

  // Everything under the data folder but the diagnostics that any run writes.
  std::vector<std::string> dataTree() const {
    std::vector<std::string> tree;
    for (const auto& entry : treeOf(folder_.path())) {
      if (!entry.starts_with("Library/Diagnostics")) tree.push_back(entry);
    }
    return tree;
  }

  Files good;
  testsupport::TempDir packages;
};

}  // namespace

TEST_F(MaskHostilePackageTest, HostilePackagesAreRefusedByBothReadersAndLeaveEverythingAsItWas) {
  // MaskKey is the correct scrambling. None and ProjectKey build packages with good contents that
  // must fail on the scrambling alone.
  enum class Scramble { MaskKey, None, ProjectKey };
  struct Case {
    std::string name;
    std::vector<ZipEntry> entries;
    Scramble scramble = Scramble::MaskKey;
    std::optional<uint32_t> declaredSize;  // rewritten size of the first entry
    bool truncate = false;
  };
  std::vector<ZipEntry> manyEntries = goodEntries();
  // Sixteen tiny entries push the count up without making the package large, so its size is not
  // the reason for refusal.
  for (int i = 0; i < 16; ++i) manyEntries.push_back({"extra" + std::to_string(i), "x", {}});
  std::vector<ZipEntry> linked = goodEntries();
  linked[0].contents = "/etc/passwd";
  // In a zip archive a symbolic link is an entry whose Unix mode says link and whose contents are
  // the target path. Unpacking it as a link would place a pointer out of the library.
  linked[0].unixMode = S_IFLNK | 0777;
  std::vector<ZipEntry> understated = goodEntries();
  // The size rewrite touches the first entry only, so moving the icon to the front makes the icon
  // the entry that claims 3 bytes and holds more.
  std::rotate(understated.begin(), understated.begin() + 1, understated.end());  // the icon first
  // A well-formed property list whose top level is an array, so parsing succeeds and only the type
  // of the root is wrong.
  const auto array = plat::PropertyList::toData(plat::Value::array({true}), plat::PropertyList::Format::Xml);
  const std::vector<Case> table = {
      {"zip-slip", plus({"../escaped.txt", "out", {}})},
      {"absolute name", plus({"/tmp/escaped.txt", "out", {}})},
      {"symbolic link", linked},
      {"entry over the limit", goodEntries(), Scramble::MaskKey, 0xF0000000u},
      {"header understates", understated, Scramble::MaskKey, 3u},
      {"too many entries", manyEntries},
      {"truncated", goodEntries(), Scramble::MaskKey, std::nullopt, true},
      {"unscrambled", goodEntries(), Scramble::None},
      {"project key", goodEntries(), Scramble::ProjectKey},
      {"alpha header lies", replaced("maskAlpha", alphaText(24, 16).substr(0, 12) + "\x40\x00\x00\x00")},
      {"alpha of another size", replaced("maskAlpha", alphaText(16, 24))},
      {"info is an array", plus({"maskInfo", bytesOf(*array), {}})},
      {"info is not a property list", plus({"maskInfo", "not a list", {}})},
      {"extra file", plus({"notes.txt", "hello", {}})},
      {"nested file", plus({"sub/maskIcon.png", bytesOf(good.at("maskIcon.png")), {}})},
  };
  // The originals are kept outside the data folder, so they don't appear in the listings being
  // compared.
  const fs::path inbox = packages / "opened";
  fs::create_directories(inbox);
  for (size_t i = 0; i < table.size(); ++i) {
    const Case& c = table[i];
    const fs::path package = inbox / ("case" + std::to_string(i) + ".qmask");
    ASSERT_TRUE(testsupport::makeZip(package, c.entries)) << c.name;
    // The size is rewritten and the file cut while it is still a plain zip. Scrambling comes last,
    // since the zip headers could no longer be found and edited after it.
    if (c.declaredSize) {
      ASSERT_TRUE(testsupport::understateZipEntrySize(package, *c.declaredSize));
    }
    if (c.truncate) fs::resize_file(package, fs::file_size(package) / 2);
    if (c.scramble != Scramble::None) {
      oZFileEncryptor::encryptFileWithKey(package, c.scramble == Scramble::MaskKey
                                                       ? oZFileEncryptor::kMaskPackageKey
                                                       : oZFileEncryptor::kProjectPackageKey);
    }
    fs::copy_file(package, documents() / package.filename());
  }
  oZCommon::getTmpPathForFile("");  // the installers' working folder, made on first use
  // Taken after Documents has been filled, so an equal listing later also proves that the refused
  // packages were left where they were.
  const auto before = dataTree();
  const auto libraryBefore = treeOf(library());

  // The Documents import keeps and names every package it refused.
  auto browser = plat::ui::ViewController::make<KPMaskBrowserContainer>();
  // All the packages are offered for import, however broken: this listing does not judge their
  // contents.
  ASSERT_EQ(browser->getDocFiles().size(), table.size());
  const auto refused = browser->installMasks();
  EXPECT_EQ(refused.size(), table.size());
  EXPECT_EQ(dataTree(), before);

  // The path of documents opened from other programs says "Corrupted mask".
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(table[i].name);
    std::vector<std::string> messages;
    // Only the message callback records anything; the others are empty because a refused package
    // has nothing to refresh.
    KPStartupInterface interface {
      .showMessage = [&](const std::string& m) { messages.push_back(m); },
      .coverApp = [](const std::string&, bool) {}, .uncover = [] {}, .updateMaskLibrary = [] {},
      .updateSessions = [] {}, .updatePasteboard = [] {}, .reloadUI = [] {}
    };
    std::string error;
    const fs::path staged = KPPackageInstaller::stageOpenedFile(
        inbox / ("case" + std::to_string(i) + ".qmask"), KPPackageInstaller::kMaskStagingName,
        KPPackageInstaller::kMaxMaskPackageBytes, error);
    // Staging must succeed even for a broken package, so that the refusal checked below comes from
    // the installer and not from the copying step.
    ASSERT_FALSE(staged.empty()) << error;
    const auto result = KPPackageInstaller(interface).installMask(staged);
    EXPECT_FALSE(result.installed);
    // Comparing the whole list demands exactly one message, so a silent refusal fails as surely as
    // a repeated one.
    EXPECT_EQ(messages, std::vector<std::string>{"Corrupted mask"});
  }
  // The staged copies lived under the data folder only for the length of each attempt; one left
  // behind would show up here.
  EXPECT_EQ(dataTree(), before);
  EXPECT_EQ(treeOf(library()), libraryBefore);
  // The listing cannot see files written outside the data folder, so two places that the escaping
  // names could lead to are checked directly.
  EXPECT_FALSE(fs::exists(packages / "escaped.txt"));
  EXPECT_FALSE(fs::exists("/tmp/escaped.txt"));
}
