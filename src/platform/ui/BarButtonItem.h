#pragma once

// An item of a toolbar or navigation bar: a title, an image, a custom view
// or a space (flexible spaces share the bar's free width; fixed spaces take
// their width). The bar shows the item through the view made by makeView
// and calls the action when that view is tapped.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/SharedOnly.h"
#include "platform/graphics/Image.h"
#include "platform/ui/KeyCommands.h"

namespace plat::ui {

class View;

enum class BarButtonSystemItem { None, FlexibleSpace, FixedSpace, Done, Cancel, Add };
enum class BarButtonItemStyle { Plain, Done };

class BarButtonItem : public SharedOnly<BarButtonItem> {
 public:
  using Action = std::function<void(BarButtonItem&)>;

  // BarButtonItem::make() gives a plain item; the factories below make the
  // usual kinds.
  static std::shared_ptr<BarButtonItem> withTitle(std::string title, Action action,
                                                  BarButtonItemStyle style = BarButtonItemStyle::Plain);
  static std::shared_ptr<BarButtonItem> withImage(graphics::Image image, Action action);
  static std::shared_ptr<BarButtonItem> withSystemItem(BarButtonSystemItem item, Action action = {});
  static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);

  BarButtonSystemItem systemItem() const { return systemItem_; }
  bool isSpace() const;
  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  const std::optional<graphics::Image>& image() const { return image_; }
  BarButtonItemStyle style() const { return style_; }
  const std::shared_ptr<View>& customView() const { return customView_; }
  // Of a fixed space, or of the item's view (0: its natural width).
  double width() const { return width_; }
  void setWidth(double width) { width_ = width; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  std::optional<graphics::Color> tintColor() const { return tintColor_; }
  void setTintColor(std::optional<graphics::Color> color) { tintColor_ = color; }
  void setAction(Action action) { action_ = std::move(action); }
  // The key command the item's view answers (see KeyCommands), if any.
  std::optional<KeyCommandRole> keyCommandRole() const { return keyCommandRole_; }
  void setKeyCommandRole(std::optional<KeyCommandRole> role) { keyCommandRole_ = role; }
  // Runs the action (as a tap on the item does).
  void trigger();

  // A fresh view that shows the item (null for spaces); the custom view itself
  // for custom items.
  std::shared_ptr<View> makeView(const graphics::Color& barTint);

 protected:
  BarButtonItem() = default;

 private:
  BarButtonSystemItem systemItem_ = BarButtonSystemItem::None;
  BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
  std::string title_;
  std::optional<graphics::Image> image_;
  std::shared_ptr<View> customView_;
  double width_ = 0;
  bool enabled_ = true;
  std::optional<graphics::Color> tintColor_;
  Action action_;
  std::optional<KeyCommandRole> keyCommandRole_;
};

}  // namespace plat::ui
