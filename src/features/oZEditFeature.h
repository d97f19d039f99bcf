#pragma once

// One editing feature of the tools page and of the Kova tool section: its
// display names, icon, tutorial addresses and the names of the three classes
// that make it up (on-canvas tool view, filter pass, settings panel). The
// catalogues fill it; nothing is made from it until the feature is opened.

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Geometry.h"

class KPFilterProjector;
class KPToolView;
class KPToolSettings;

class oZEditFeature {
 public:
  // Fresh instances of the three classes, through oZFeatureClassRegistry; the
  // record keeps none of them. Nothing (and a log line) for a class name
  // nobody registered.
  std::shared_ptr<KPFilterProjector> createFilter() const;
  // `frame`: the bounds of the canvas overlay the view is to cover.
  std::shared_ptr<KPToolView> createView(plat::Rect frame) const;
  std::shared_ptr<KPToolSettings> createSettings() const;

  // What hosts show in the toolbar and name the undo step with.
  const std::string& displayName() const { return nameLong_ ? *nameLong_ : name_; }

  const std::string& name() const { return name_; }
  void setName(std::string value) { name_ = std::move(value); }
  const std::optional<std::string>& nameLong() const { return nameLong_; }
  void setNameLong(std::optional<std::string> value) { nameLong_ = std::move(value); }
  const std::string& icon() const { return icon_; }
  void setIcon(std::string value) { icon_ = std::move(value); }

  // Class names of the tool view, the filter pass and the settings panel.
  const std::string& view() const { return view_; }
  void setView(std::string value) { view_ = std::move(value); }
  const std::string& core() const { return core_; }
  void setCore(std::string value) { core_ = std::move(value); }
  const std::string& settings() const { return settings_; }
  void setSettings(std::string value) { settings_ = std::move(value); }

  const std::optional<std::string>& tutorialLink() const { return tutorialLink_; }
  void setTutorialLink(std::optional<std::string> value) { tutorialLink_ = std::move(value); }
  const std::optional<std::string>& tutorialLinkKova() const { return tutorialLinkKova_; }
  void setTutorialLinkKova(std::optional<std::string> value) { tutorialLinkKova_ = std::move(value); }

 private:
  std::string name_;
  std::optional<std::string> nameLong_;
  std::string icon_;
  std::string view_;
  std::string core_;
  std::string settings_;
  std::optional<std::string> tutorialLink_;
  std::optional<std::string> tutorialLinkKova_;
};
