#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/WindowSystemEventClock.h"

using namespace plat::ui;

namespace {

struct Read {
  uint32_t serverMilliseconds;
  double now;       // the clock when the event is read
  double expected;  // where it is placed
};

struct Case {
  const char* name;
  std::vector<Read> reads;
};

}  // namespace

TEST(WindowSystemEventClockTest, PlacesServerTimesOnTheClock) {
  const Case cases[] = {
      {"read as they happen", {{1000, 5.000, 5.000}, {1016, 5.016, 5.016}, {1033, 5.033, 5.033}}},
      // Moves that queued while the thread was busy keep their spacing.
      {"queued late",
       {{1000, 5.000, 5.000}, {1016, 5.200, 5.016}, {1033, 5.200, 5.033}, {1050, 5.201, 5.050}}},
      // The first read came late; a prompt one moves the offset back.
      {"first read late", {{1000, 5.200, 5.200}, {1100, 5.200, 5.200}, {1116, 5.300, 5.216}}},
      // A thread busy for two seconds makes only the reads after it late.
      {"long stall",
       {{1000, 5.000, 5.000}, {1016, 7.000, 5.016}, {1033, 7.000, 5.033}, {3016, 7.016, 7.016}}},
      // Reads that all stay far later for a while mean the clock moved.
      {"clock jumps ahead",
       {{1000, 5.000, 5.000}, {1016, 65.016, 5.016}, {1516, 65.516, 65.516}, {1533, 65.540, 65.533}}},
      {"clock jumps back", {{1000, 5.000, 5.000}, {1016, 1.016, 1.016}, {1033, 1.100, 1.033}}},
      {"server time wraps",
       {{4294967290u, 5.000, 5.000}, {10, 5.016, 5.016}, {27, 5.100, 5.033}, {4294967295u, 5.100, 5.005}}},
  };
  for (const auto& [name, reads] : cases) {
    WindowSystemEventClock clock;
    for (const auto& read : reads) {
      EXPECT_NEAR(clock.place(read.serverMilliseconds, read.now), read.expected, 1e-9)
          << name << ", server time " << read.serverMilliseconds;
    }
  }
}
