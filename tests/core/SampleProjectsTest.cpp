/*
 * Checks the installation of the bundled sample projects into the library folder. The fixture
 * supplies the "already copied" flag as three callbacks that log to steps, which lets the tests
 * see the order of setting the flag, saving the app data and copying. The tests then look at the
 * installed folders themselves, with the resources present, with an empty resource folder and with
 * a folder already in the way.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CoreServicesFixture.h"
#include "core/KPSampleProjects.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPSession.h"
#include "platform/foundation/Bundle.h"

namespace fs = std::filesystem;

namespace {

class SampleProjectsTest : public CoreServicesTest {
 protected:
  void TearDown() override {
    // The resource directory is global, so an override must be undone here or it would reach later
    // tests.
    plat::Bundle::setResourceDirectoryForTesting({});
    CoreServicesTest::TearDown();
  }

  // A flag kept here; every step is written to `steps`.
  KPSampleProjects::AppInfoFlag flag() {
    // The callbacks capture the fixture, so the returned object must not be used after the test
    // ends.
    return {.copySampleProjectDone = [this] { return done; },
            .setCopySampleProjectDone =
                [this](bool value) {
                  done = value;
                  steps.push_back(value ? "flag:YES" : "flag:NO");
                },
            .serializeAppData =
                [this] {
                  // Recording the number of samples present at this moment shows whether saving
                  // came before or after copying.
                  steps.push_back("saved with " +
                                  std::to_string(KPSampleProjects::sampleProjectsInstalled()) + " samples");
                  return true;
                }};
  }

  static fs::path sample(const char* name) { return oZCommon::getLibraryFolder(false) / name; }

  bool done = false;
  std::vector<std::string> steps;
};

}  // namespace

TEST_F(SampleProjectsTest, ShippedSamplesInstallOnceAsRecentMarkedSessions) {
  // Five seconds of slack allow for file times coarser than the clock.
  const auto before = fs::file_time_type::clock::now() - std::chrono::seconds(5);
  KPSampleProjects::installSampleProjects(flag());
  KPSampleProjects::installSampleProjects(flag());

  // One pair of steps for two calls: the second call finds the flag set and does nothing. The
  // count of 0 shows that the flag is saved before the first sample is copied.
  EXPECT_EQ(steps, (std::vector<std::string>{"flag:YES", "saved with 0 samples"}));
  EXPECT_EQ(KPSampleProjects::sampleProjectsInstalled(), 2);
  const size_t layerCounts[] = {2, 3};
  for (size_t i = 0; i < 2; ++i) {
    const fs::path session = sample(KPSampleProjects::kSampleNames[i]);
    SCOPED_TRACE(session.filename().string());
    EXPECT_TRUE(KPSession::isSessionFolder(session));
    EXPECT_TRUE(fs::exists(session / "mark"));
    EXPECT_GE(fs::last_write_time(session / "historyFile"), before);
    const auto layers = KPLayerStack::readLayersInFolder(session);
    ASSERT_TRUE(layers.has_value());
    ASSERT_EQ(layers->size(), layerCounts[i]);
    for (const auto& layer : *layers) {
      EXPECT_TRUE(fs::exists(session / layer->imageFileName(0)));
      EXPECT_TRUE(fs::exists(session / layer->maskFileName(0)));
    }
    const auto snapshot = KPSession(oZCommon::getLibraryFolder(false))
                              .snapshotForSession(std::string(KPSampleProjects::kSampleNames[i]));
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(std::max(snapshot->pixelWidth(), snapshot->pixelHeight()), 512);
  }
}

TEST_F(SampleProjectsTest, MissingResourcesStillSetTheFlag) {
  // The folder is created on the next line and stays empty, so there is nothing to copy from.
  plat::Bundle::setResourceDirectoryForTesting(folder / "empty-resources");
  fs::create_directories(folder / "empty-resources");
  KPSampleProjects::installSampleProjects(flag());
  EXPECT_TRUE(done);
  EXPECT_EQ(steps, (std::vector<std::string>{"flag:YES", "saved with 0 samples"}));
  EXPECT_EQ(KPSampleProjects::sampleProjectsInstalled(), 0);
}

TEST_F(SampleProjectsTest, ExistingFoldersAreNeverOverwritten) {
  fs::create_directories(sample(KPSampleProjects::kSecondSample));
  std::ofstream(sample(KPSampleProjects::kSecondSample) / "keep") << "user data";
  // A folder with the sample's name counts as installed, even though it holds only "keep".
  EXPECT_EQ(KPSampleProjects::sampleProjectsInstalled(), 1);

  EXPECT_FALSE(KPSampleProjects::installSampleProject(KPSampleProjects::kSecondSample));
  EXPECT_TRUE(fs::exists(sample(KPSampleProjects::kSecondSample) / "keep"));
  EXPECT_FALSE(fs::exists(sample(KPSampleProjects::kSecondSample) / "historyFile"));
  EXPECT_TRUE(KPSampleProjects::installSampleProject(KPSampleProjects::kFirstSample));
  EXPECT_EQ(KPSampleProjects::sampleProjectsInstalled(), 2);

  // Besides an unknown name, these would resolve to the library folder itself, its parent or a
  // path outside it.
  for (const char* name : {"", "..", "../PRJ_6B307A8D-7638-4FB5-B5B6-02AE8E597D23", "no-such-sample"}) {
    EXPECT_FALSE(KPSampleProjects::installSampleProject(name)) << name;
  }
}
