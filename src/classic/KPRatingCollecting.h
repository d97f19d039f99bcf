#pragma once

// What a finished save tells the rating prompt's usage counters
// (`KPRatingCollector` in the Kova edition, `oZRatingCollector` in the
// others). The counters belong to the onboarding and settings screens, which
// install theirs on the editor screens' base; until then a save counts
// nothing.

class KPRatingCollecting {
 public:
  virtual ~KPRatingCollecting() = default;
  // Adds 1 to the stored count of the event kind; any thread.
  virtual void registerEvent(int event) = 0;
  // Asks for a rating when the counters say it is due; main thread.
  virtual void checkAndAskIfRequired() = 0;
};
