/*
 * Enters the stylise effects' filter, view and settings classes into the feature registry under
 * string keys, and adds one tool to the Home bottom bar. Only types and names go to the registry,
 * and the one controller factory is handed over uncalled. The strings are the names that feature
 * records give, so renaming a class does not by itself allow its key to change.
 */
#include "effects/stylise/KPStyliseTools.h"

#include <string>

#include "classic/pages/KPHomeFrontPage.h"
#include "effects/stylise/KPCameraFillBottomBar.h"
#include "effects/stylise/KPCameraFillFilter.h"
#include "effects/stylise/KPCameraFillFilterView.h"
#include "effects/stylise/KPCameraFillSettings.h"
#include "effects/stylise/KPColorFillFilter.h"
#include "effects/stylise/KPColorFillSettings.h"
#include "effects/stylise/KPColorFillView.h"
#include "effects/stylise/KPFrameFilter.h"
#include "effects/stylise/KPFrameSettings.h"
#include "effects/stylise/KPFrameView.h"
#include "effects/stylise/KPGlitchFilter.h"
#include "effects/stylise/KPGlitchSettings.h"
#include "effects/stylise/KPGlitchView.h"
#include "effects/stylise/KPGrainFilter.h"
#include "effects/stylise/KPGrainSettings.h"
#include "effects/stylise/KPGrainView.h"
#include "effects/stylise/KPLinearGradientFilter.h"
#include "effects/stylise/KPLinearGradientSettings.h"
#include "effects/stylise/KPLinearGradientView.h"
#include "effects/stylise/KPPosterizeFilter.h"
#include "effects/stylise/KPPosterizeSettings.h"
#include "effects/stylise/KPPosterizeView.h"
#include "effects/stylise/KPRadialGradientFilter.h"
#include "effects/stylise/KPRadialGradientView.h"
#include "effects/stylise/KPReflectorSettings.h"
#include "effects/stylise/KPThresholdFilter.h"
#include "effects/stylise/KPThresholdSettings.h"
#include "effects/stylise/KPThresholdView.h"
#include "features/oZFeatureClassRegistration.h"

using featureclasses::registerFilter;
using featureclasses::registerSettings;
using featureclasses::registerTriple;
using featureclasses::registerView;

void KPStyliseTools::install() {
  registerTriple<KPGrainFilter, KPGrainView, KPGrainSettings>("KPGrain");
  registerTriple<KPThresholdFilter, KPThresholdView, KPThresholdSettings>("KPThreshold");
  registerTriple<KPPosterizeFilter, KPPosterizeView, KPPosterizeSettings>("KPPosterize");
  registerTriple<KPFrameFilter, KPFrameView, KPFrameSettings>("KPFrame");
  registerTriple<KPGlitchFilter, KPGlitchView, KPGlitchSettings>("KPGlitch");
  registerTriple<KPColorFillFilter, KPColorFillView, KPColorFillSettings>("KPColorFill");
  // Camera Fill's view name ends in FilterView, unlike the stem plus View of the rows above, so
  // its three classes are entered one at a time under their full names.
  registerFilter<KPCameraFillFilter>("KPCameraFillFilter");
  registerView<KPCameraFillFilterView>("KPCameraFillFilterView");
  registerSettings<KPCameraFillSettings>("KPCameraFillSettings");
  // The key is the Home page's own constant, so the page and this entry cannot drift apart. The
  // lambda captures nothing and makes a new bar each time it is called.
  KPHomeToolsBottomBar::registerTool(KPHomeFrontPage::kCameraFillToolName,
                                     [] { return plat::ui::ViewController::make<KPCameraFillBottomBar>(); });
  registerTriple<KPLinearGradientFilter, KPLinearGradientView, KPLinearGradientSettings>("KPLinearGradient");
  // No settings class is entered for the radial gradient itself, hence no triple.
  registerFilter<KPRadialGradientFilter>("KPRadialGradientFilter");
  registerView<KPRadialGradientView>("KPRadialGradientView");
  registerSettings<KPReflectorSettings>("KPReflectorSettings");
}
