// The magic lasso and the hair tool set themselves up from the current
// layer at their first tick. Without one (which the mask screens never let
// happen) the set-up is reported, and the touches that waited for it and
// any strokes are dropped rather than kept for a layer that is not there.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "masks/KPPaintedStrokeTool.h"
#include "masks/OutlineToolFixture.h"
#include "masks/oZMaskHair.h"
#include "masks/oZMaskMagicLasso.h"
#include "support/Reports.h"

namespace {

using namespace masktest;

class PaintedStrokeSetUpTest : public OutlineToolFixture {};

TEST_F(PaintedStrokeSetUpTest, WithoutALayerTheSetUpIsReportedAndItsWaitingTouchesDropped) {
  struct Case {
    std::string where;
    std::shared_ptr<KPPaintedStrokeTool> (*make)();
  };
  for (const Case& c :
       {Case{"oZMaskHair::initialize",
             [] { return std::static_pointer_cast<KPPaintedStrokeTool>(std::make_shared<oZMaskHair>()); }},
        Case{"oZMaskMagicLasso::initialize", [] {
               return std::static_pointer_cast<KPPaintedStrokeTool>(std::make_shared<oZMaskMagicLasso>());
             }}}) {
    SCOPED_TRACE(c.where);
    useLayer(makeAlpha(kWidth, kHeight, [](int, int) { return 255; }));
    const auto tool = c.make();
    useTool(tool);
    drag(along({{200, 40}, {200, 260}}, 8));
    makeStack({});
    testsupport::ExpectedReports reports;
    tick();
    EXPECT_EQ(reports.takeInvariant(c.where), 1);
    EXPECT_TRUE(tool->strokes().empty());
    EXPECT_FALSE(tool->currentStroke());
  }
}

}  // namespace
