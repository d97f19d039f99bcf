#pragma once

// Haptic feedback. Desktops have no actuator, so each call only counts, for
// tests to check that feedback was asked for. Main thread only.

#include <cstdint>

namespace plat::ui {

enum class FeedbackKind { Impact, Selection, Notification };
enum class ImpactFeedbackStyle { Light, Medium, Heavy };
enum class NotificationFeedbackType { Success, Warning, Error };

class FeedbackGenerator {
 public:
  explicit FeedbackGenerator(ImpactFeedbackStyle style = ImpactFeedbackStyle::Medium) : style_(style) {}

  ImpactFeedbackStyle style() const { return style_; }
  void prepare() {}
  void impactOccurred() { ++counts()[0]; }
  void selectionChanged() { ++counts()[1]; }
  void notificationOccurred(NotificationFeedbackType) { ++counts()[2]; }

  static uint64_t countOf(FeedbackKind kind) { return counts()[static_cast<int>(kind)]; }
  static void resetCounts() { counts()[0] = counts()[1] = counts()[2] = 0; }

 private:
  static uint64_t* counts() {
    static uint64_t values[3] = {0, 0, 0};
    return values;
  }
  ImpactFeedbackStyle style_;
};

}  // namespace plat::ui
