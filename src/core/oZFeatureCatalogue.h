#pragma once

// The feature lists of the tools page and the Kova tool section, built from
// fixed tables: which features each section shows, in which order, and under
// which conditions (fast blur on the device, the Kova interface active, the
// edition). The editor state builds them at creation and keeps them.
//
// Display names are the English texts; the tutorial addresses are ours.
// Pure functions of their conditions, safe from any thread.

#include <memory>
#include <vector>

class oZEditFeature;

class oZFeatureCatalogue {
 public:
  using Features = std::vector<std::shared_ptr<const oZEditFeature>>;
  using FeatureList = std::shared_ptr<const Features>;

  struct Conditions {
    bool fastBlur = false;
    bool kovaInterface = false;
    bool kovaEdition = false;
  };

  static FeatureList adjustFeatures(const Conditions& conditions);
  static FeatureList distortFeatures(const Conditions& conditions);
  static FeatureList toolFeatures(const Conditions& conditions);
  static FeatureList drawFeatures(const Conditions& conditions);
  static FeatureList effectFeatures(const Conditions& conditions);
};
