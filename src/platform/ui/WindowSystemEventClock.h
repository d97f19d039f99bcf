#pragma once

// The X window system stamps pointer events with the server's time, in
// milliseconds that wrap at 2^32; SDL stamps them only when it reads them,
// so moves that queued while the main thread was busy would all carry the
// same time. This places server times on the run loop's clock, with an
// offset kept as the smallest difference (clock reading - server time) seen
// when events are read: both tick in real time, and the smallest difference
// is the read with the least queueing delay. Differences that stay much
// larger than the kept one on every read for a while are no delay (a thread
// busy for long makes only the reads after it late) but a clock that moved
// on its own (a suspend, a virtual clock): the offset starts anew from them.

#include <cstdint>
#include <optional>

#include <SDL2/SDL_events.h>

namespace plat::ui {

class WindowSystemEventClock {
 public:
  // Longer than any queueing delay the offset may absorb, and how long reads
  // must all see more than that before the offset is taken as moved.
  static constexpr double kLongestDelay = 1.0;
  static constexpr double kMoveConfirmation = 0.5;

  // The server time of a pointer event (motion, button, crossing) SDL hands
  // over as a window-system message; none for other messages.
  static std::optional<uint32_t> pointerEventTime(const SDL_SysWMmsg& message);

  // Where the event the server stamped `serverMilliseconds` lies on the
  // clock, learning from it being read when the clock reads `now`.
  double place(uint32_t serverMilliseconds, double now);

 private:
  void learn(double difference, double now);

  std::optional<uint32_t> lastServerMilliseconds_;
  int64_t serverMilliseconds_ = 0;  // unwrapped
  double offset_ = 0;
  // The smallest difference since reads began to exceed the offset by more
  // than kLongestDelay, and when they began.
  std::optional<double> largerDifference_;
  double largerSince_ = 0;
};

}  // namespace plat::ui
