#pragma once

// The one shared toast: a short message in a small dark box near the top of
// the screen that fades by itself. Asked for from any thread; it shows at
// the next turn of the main run loop, in the editor state's overlay view.
// The view and its label are made once and kept for the whole run; the
// faded toast stays in its host, invisible, until the next message.

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace plat::ui {
class Label;
}

class oZInfoView : public plat::ui::View {
 public:
  static constexpr double kHeight = 40;
  static constexpr double kFontSize = 16;
  static constexpr double kFadeDelay = 0.2;
  static constexpr double kFadeDuration = 1.5;

  // Main thread: shows the message in the overlay at once.
  static void showMessageInternal(const std::string& message);
  // Any thread: queues the message on the main run loop.
  static void showMessage(const std::string& message);
  // The toast once a message was shown; null before.
  static std::shared_ptr<oZInfoView> sharedToast();

  // Lays out and shows the toast in `host`; with auto-hide it fades away.
  void showInViewTextAutoHide(const std::shared_ptr<plat::ui::View>& host, const std::string& text,
                              bool autoHide);
  std::shared_ptr<plat::ui::Label> label() const { return label_; }

 protected:
  explicit oZInfoView(plat::Rect frame = {});

 private:
  plat::Rect frameInHost(const plat::ui::View& host, const std::string& text) const;

  std::shared_ptr<plat::ui::Label> label_;
};
