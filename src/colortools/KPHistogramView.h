#pragma once

// Histogram's view: dictionaries carry the 20 level values as "histogramParams" and "mustRender".

#include "colortools/KPColorToolView.h"

class KPHistogramView : public KPColorToolView {
 protected:
  explicit KPHistogramView(plat::Rect frame);
};
