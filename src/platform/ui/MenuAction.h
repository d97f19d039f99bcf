/*
 * Ties a title and optional image to a handler and a set of attribute bits. The bits are read at
 * the moment of each call, so a change through setAttributes counts from the next perform.
 */
#pragma once

// An entry of a context menu.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"

namespace plat::ui {

// Bits to combine with |: destructive (1) and disabled (2) together give 3, for which
// isDestructive and isDisabled both hold.
enum MenuElementAttributes : uint32_t {
  MenuElementAttributesNone = 0,
  MenuElementAttributesDestructive = 1 << 0,
  MenuElementAttributesDisabled = 1 << 1,
};

class MenuAction {
 public:
  using Handler = std::function<void(MenuAction&)>;

  MenuAction(std::string title, std::optional<graphics::Image> image, Handler handler,
             uint32_t attributes = MenuElementAttributesNone)
      : title_(std::move(title)),
        image_(std::move(image)),
        handler_(std::move(handler)),
        attributes_(attributes) {}
  static std::shared_ptr<MenuAction> actionWithTitleImageHandler(std::string title,
                                                                 std::optional<graphics::Image> image,
                                                                 Handler handler) {
    return std::make_shared<MenuAction>(std::move(title), std::move(image), std::move(handler));
  }

  const std::string& title() const { return title_; }
  const std::optional<graphics::Image>& image() const { return image_; }
  uint32_t attributes() const { return attributes_; }
  void setAttributes(uint32_t attributes) { attributes_ = attributes; }
  bool isDestructive() const { return attributes_ & MenuElementAttributesDestructive; }
  bool isDisabled() const { return attributes_ & MenuElementAttributesDisabled; }
  // Does nothing for a disabled action or an empty handler, which would throw if called. The
  // handler receives this action, so it can change the attributes for the next time.
  void perform() {
    if (!isDisabled() && handler_) handler_(*this);
  }

 private:
  std::string title_;
  std::optional<graphics::Image> image_;
  Handler handler_;
  uint32_t attributes_;
};

}  // namespace plat::ui
