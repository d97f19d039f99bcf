/*
 * Gives the shared tool view Histogram's dictionary key and its reset function.
 */
#include "colortools/KPHistogramView.h"

#include "features/oZFeatureSettingsStore.h"

KPHistogramView::KPHistogramView(plat::Rect frame)
    : KPColorToolView(frame, {"histogramParams"}, true, &oZFeatureSettingsStore::resetHistogram) {}
