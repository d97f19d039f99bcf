/*
 * Binds each colour tool's filter, view and settings classes to one name, so that the tool can be
 * created from its name alone. It holds no state of its own: install makes eleven registrations,
 * one per tool, and the includes above exist to give those templates the complete class types.
 */
#include "colortools/KPColorTools.h"

#include "colortools/KPBalanceFilter.h"
#include "colortools/KPBalanceSettings.h"
#include "colortools/KPBalanceView.h"
#include "colortools/KPChannelMixerFilter.h"
#include "colortools/KPChannelMixerSettings.h"
#include "colortools/KPChannelMixerView.h"
#include "colortools/KPClarityFilter.h"
#include "colortools/KPClaritySettings.h"
#include "colortools/KPClarityView.h"
#include "colortools/KPColorEnhanceFilter.h"
#include "colortools/KPColorEnhanceSettings.h"
#include "colortools/KPColorEnhanceView.h"
#include "colortools/KPColorMapFilter.h"
#include "colortools/KPColorMapSettings.h"
#include "colortools/KPColorMapView.h"
#include "colortools/KPColorRangeFilter.h"
#include "colortools/KPColorRangeSettings.h"
#include "colortools/KPColorRangeView.h"
#include "colortools/KPColorizeFilter.h"
#include "colortools/KPColorizeSettings.h"
#include "colortools/KPColorizeView.h"
#include "colortools/KPHistogramFilter.h"
#include "colortools/KPHistogramSettings.h"
#include "colortools/KPHistogramView.h"
#include "colortools/KPRecoverFilter.h"
#include "colortools/KPRecoverSettings.h"
#include "colortools/KPRecoverView.h"
#include "colortools/KPTargetedAdjustFilter.h"
#include "colortools/KPTargetedAdjustSettings.h"
#include "colortools/KPTargetedAdjustView.h"
#include "colortools/KPTemperatureFilter.h"
#include "colortools/KPTemperatureSettings.h"
#include "colortools/KPTemperatureView.h"
#include "features/oZFeatureClassRegistration.h"

using featureclasses::registerTriple;

// The template arguments go in the order filter, view, settings. Each string is the common stem of
// its three classes: "KPColorize" stands for KPColorizeFilter, KPColorizeView and
// KPColorizeSettings. The strings are lookup names that must match the feature records, so
// renaming a class does not call for a new string, while changing a string alone would cut the
// tool off from its record. A new tool needs its three includes and a line here.
void KPColorTools::install() {
  registerTriple<KPColorizeFilter, KPColorizeView, KPColorizeSettings>("KPColorize");
  registerTriple<KPTemperatureFilter, KPTemperatureView, KPTemperatureSettings>("KPTemperature");
  registerTriple<KPBalanceFilter, KPBalanceView, KPBalanceSettings>("KPBalance");
  registerTriple<KPChannelMixerFilter, KPChannelMixerView, KPChannelMixerSettings>("KPChannelMixer");
  registerTriple<KPTargetedAdjustFilter, KPTargetedAdjustView, KPTargetedAdjustSettings>("KPTargetedAdjust");
  registerTriple<KPColorRangeFilter, KPColorRangeView, KPColorRangeSettings>("KPColorRange");
  registerTriple<KPHistogramFilter, KPHistogramView, KPHistogramSettings>("KPHistogram");
  registerTriple<KPClarityFilter, KPClarityView, KPClaritySettings>("KPClarity");
  registerTriple<KPRecoverFilter, KPRecoverView, KPRecoverSettings>("KPRecover");
  registerTriple<KPColorMapFilter, KPColorMapView, KPColorMapSettings>("KPColorMap");
  registerTriple<KPColorEnhanceFilter, KPColorEnhanceView, KPColorEnhanceSettings>("KPColorEnhance");
}
