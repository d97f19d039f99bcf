#pragma once

// Feature records name their filter, tool view and settings panel by class
// name; this registry turns a name into a fresh instance. Each feature
// subsystem registers its classes once at start-up. Asking for a name nobody
// registered yields nothing and a log line, so a host can refuse to start the
// feature instead of running half of it.
//
// Thread-safe: registration and lookup take one lock; the factories run
// outside it.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics/Geometry.h"

class KPFilterProjector;
class KPToolView;
class KPToolSettings;
class oZEditFeature;

class oZFeatureClassRegistry {
 public:
  using FilterFactory = std::function<std::shared_ptr<KPFilterProjector>()>;
  using ViewFactory = std::function<std::shared_ptr<KPToolView>(plat::Rect frame)>;
  using SettingsFactory = std::function<std::shared_ptr<KPToolSettings>()>;

  // A later registration under the same name replaces the earlier one.
  static void registerFilter(const std::string& name, FilterFactory factory);
  static void registerView(const std::string& name, ViewFactory factory);
  static void registerSettings(const std::string& name, SettingsFactory factory);

  static std::shared_ptr<KPFilterProjector> makeFilter(std::string_view name);
  static std::shared_ptr<KPToolView> makeView(std::string_view name, plat::Rect frame);
  static std::shared_ptr<KPToolSettings> makeSettings(std::string_view name);

  // True when the record's filter, view and panel classes are all
  // registered, so a host can refuse a feature before making any part of it.
  static bool isComplete(const oZEditFeature& feature);

  // Forgets one name in all three tables (for tests that register their own).
  static void unregister(std::string_view name);
};
