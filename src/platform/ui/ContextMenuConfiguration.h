#pragma once

// What a long press on a view offers: the menu, made when it is shown.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Menu.h"

namespace plat::ui {

class ContextMenuConfiguration {
 public:
  using ActionProvider = std::function<std::shared_ptr<Menu>()>;

  ContextMenuConfiguration(std::string identifier, ActionProvider provider)
      : identifier_(std::move(identifier)), provider_(std::move(provider)) {}
  static std::shared_ptr<ContextMenuConfiguration> configurationWithIdentifierActionProvider(
      std::string identifier, ActionProvider provider) {
    return std::make_shared<ContextMenuConfiguration>(std::move(identifier), std::move(provider));
  }

  const std::string& identifier() const { return identifier_; }
  std::shared_ptr<Menu> makeMenu() const { return provider_ ? provider_() : nullptr; }

 private:
  std::string identifier_;
  ActionProvider provider_;
};

}  // namespace plat::ui
