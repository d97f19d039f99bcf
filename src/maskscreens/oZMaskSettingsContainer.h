#pragma once

// What the phone sheet and the tablet box share: hosting the current tool's
// panel (chosen by tool index from the one tool table) and fading the
// container's content around one control while the user drags it, so the
// canvas shows through. Fading walks two levels below the root view and
// skips the panel's root view itself, so the panel's own controls fade
// with the rest. A second fade before the first was undone starts from the
// restored alphas, so undoing it never leaves views invisible. Main thread
// only.

#include <map>
#include <memory>
#include <optional>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/ViewController.h"

class oZMaskSettings;
class oZMaskSettingsDelegate;

class oZMaskSettingsContainer : public plat::ui::ViewController {
 public:
  static constexpr double kFadeDuration = 0.2;
  // The phone sheet's background while faded and after the first fade.
  static constexpr plat::graphics::Color kFadedBackground{0.2, 0.2, 0.2, 0};
  static constexpr plat::graphics::Color kRestoredBackground{0.2, 0.2, 0.2, 0.4};

  // Fades everything but `view` (none: every control) and the panel's root.
  void hideAllBut(const std::shared_ptr<plat::ui::View>& view);
  // Gives the faded views their alphas back; nothing when nothing is faded.
  void unhide();
  bool isFaded() const { return mViewAlphas_.has_value(); }

  // Replaces the hosted panel by the current tool's.
  void setupwMaskSettings();
  const std::shared_ptr<oZMaskSettings>& mMaskSettings() const { return mMaskSettings_; }

  std::shared_ptr<oZMaskSettingsDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<oZMaskSettingsDelegate>& delegate) { delegate_ = delegate; }

 protected:
  oZMaskSettingsContainer() = default;
  // Where the panel's root view goes, in the root view's coordinates.
  virtual plat::Rect panelFrame() = 0;

 private:
  // Calls `visit` for each view of the two walked levels except the panel's root.
  template <typename Visit>
  void walkFadedLevels(Visit&& visit);
  void restoreSavedAlphas();

  std::shared_ptr<oZMaskSettings> mMaskSettings_;
  std::optional<std::map<const plat::ui::View*, double>> mViewAlphas_;
  std::weak_ptr<plat::ui::View> mUIView_;
  std::weak_ptr<oZMaskSettingsDelegate> delegate_;
};
