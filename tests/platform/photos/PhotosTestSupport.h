#pragma once

// Photo-library tests run the main loop on a virtual clock: answers that a
// manifest delays arrive only when the test moves time on.

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/photos/PhotoLibrary.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace photostest {

class PhotosTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::RunLoop::resetMain(std::make_shared<plat::VirtualClock>()); }
  void TearDown() override { plat::RunLoop::resetMain(std::make_shared<plat::VirtualClock>()); }

  // Runs the main loop until `done` (work posted from other threads, or
  // answers given on the library's queue), at most a few real seconds.
  static bool waitFor(const std::function<bool()>& done) {
    for (int round = 0; round < 1000; ++round) {
      if (plat::RunLoop::main().runUntil(done, 0.01)) return true;
    }
    return done();
  }
  static void advance(double seconds) { plat::RunLoop::main().advance(seconds); }
  // Lets queued main-queue work run.
  static void settle() {
    for (int i = 0; i < 5; ++i) plat::RunLoop::main().runUntil([] { return false; }, 0.02);
  }

  std::shared_ptr<plat::photos::PhotoLibrary> libraryFrom(const plat::Value& manifest) {
    return plat::photos::PhotoLibrary::fromManifest(manifest, folder.path());
  }

  testsupport::TempDir folder;
};

}  // namespace photostest
