/*
 * Turns in-memory file sets into start-up input on disk, and turns the callbacks of the code under
 * test into counters and message lists. A test hands the recorder's interface to that code, runs
 * it, and compares what the recorder gathered. The file sets map relative paths to bytes, so a
 * test can drop, add or spoil one entry before the set is written out or packed. Folder listings
 * then show what was left on disk.
 */
#pragma once

// Start-up tests: a fresh data folder (CoreServicesTest), an interface that
// records what it is told, and packages built from files given by name.

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CoreServicesFixture.h"
#include "core/KPStartupInterface.h"
#include "core/oZImage8Bit.h"
#include "masks/oZMaskHistory.h"
#include "maskscreens/oZFileEncryptor.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/ZipArchive.h"
#include "platform/imageio/ImageDestination.h"

struct StartupRecorder {
  std::vector<std::string> messages;
  std::vector<std::string> covers;
  int uncovers = 0;
  int maskLibraryUpdates = 0;
  int sessionUpdates = 0;
  int pasteboardUpdates = 0;
  int reloads = 0;

  // The callbacks hold a pointer to this recorder, so it must outlive the returned interface and
  // stay at the same address. The bool passed to coverApp is dropped, so tests cannot check it
  // through the recorder.
  KPStartupInterface interface() {
    return {
        .showMessage = [this](const std::string& message) { messages.push_back(message); },
        .coverApp = [this](const std::string& message, bool) { covers.push_back(message); },
        .uncover = [this] { ++uncovers; },
        .updateMaskLibrary = [this] { ++maskLibraryUpdates; },
        .updateSessions = [this] { ++sessionUpdates; },
        .updatePasteboard = [this] { ++pasteboardUpdates; },
        .reloadUI = [this] { ++reloads; },
    };
  }
};

class StartupTest : public CoreServicesTest {
 protected:
  using Files = std::map<std::string, std::string>;

  static std::filesystem::path dataRoot() { return oZCommon::getLibraryFolder(false); }
  static std::filesystem::path inbox() { return oZCommon::getDocPathForFile("Inbox"); }

  // Only the leading signature is real; the rest is filler. The bytes suit code that tells types
  // by their first bytes, but they cannot be decoded as a picture.
  static std::string jpegBytes() { return std::string("\xFF\xD8\xFF\xE0", 4) + "jpeg body"; }
  static std::string pngBytes() { return std::string("\x89PNG\r\n\x1A\n", 8) + "png body"; }

  static Files sessionFiles() {
    return {{"historyFile", ""},
            {"mark", ""},
            {"layerStack", "archive"},
            {"stackInfo", "info"},
            {"IDManager", "ids"},
            {"layerImage_3_12", jpegBytes()},
            {"layerMask_3_12", "alpha"},
            {"layerAttributes_3", "attributes"},
            {"projectSnapshot.png", jpegBytes()},
            {"mask0.mask", "step"},
            {"maskHistory", "steps"},
            {oZMaskHistory::kStartMaskFileName, "start"}};
  }
  // A real JPEG, since installs check the alpha against its size.
  static std::string jpegOfSize(int width, int height) {
    auto jpeg = plat::imageio::ImageDestination::create(plat::imageio::kTypeJpeg, 0.8);
    jpeg->addImage(plat::graphics::Image(width, height));
    const auto bytes = jpeg->finalize();
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
  }
  static std::string alphaOfSize(int width, int height) {
    std::ostringstream out;
    oZImage8Bit(plat::Size{double(width), double(height)}, 200).serializeCompressedToFile(out);
    return out.str();
  }
  static std::string infoList() {
    const auto bytes = plat::PropertyList::toData(plat::Value::dictionary({{"fgFlippedH", true}}),
                                                  plat::PropertyList::Format::Xml);
    return std::string(bytes->begin(), bytes->end());
  }
  static Files maskFiles() {
    // Image and alpha share the size 4 x 3 and so agree with each other. To test a mismatch,
    // replace just one of the two entries.
    return {{"maskImage.jpg", jpegOfSize(4, 3)},
            {"maskAlpha", alphaOfSize(4, 3)},
            {"maskIcon.png", pngBytes()},
            {"maskInfo", infoList()}};
  }

  static void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // anything reads it. Binary mode keeps the line feeds in the PNG signature unchanged on
    // platforms that translate them.
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // A zip of the files (names may hold folders), scrambled with `key`.
  std::filesystem::path makePackage(const std::string& name, const Files& files, std::int8_t key) {
    // The source folder stays on disk beside the package. Using the same name twice in one test
    // would therefore pack the earlier files along with the new ones.
    const std::filesystem::path source = folder / ("source-" + name);
    for (const auto& [file, bytes] : files) writeFile(source / file, bytes);
    const std::filesystem::path package = folder / name;
    EXPECT_TRUE(plat::ZipArchive::createFromFolder(source, package));
    // Encryption comes after zipping and works on the package in place, so the path returned below
    // names the scrambled file.
    EXPECT_TRUE(oZFileEncryptor::encryptFileWithKey(package, key));
    return package;
  }

  // Every entry directly in `path`, hidden ones included.
  static std::set<std::string> entriesOf(const std::filesystem::path& path) {
    std::set<std::string> names;
    // With an error code instead of an exception, a folder that does not exist simply gives an
    // empty set.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  StartupRecorder recorder;
};
