/*
 * Checks the stock button picture and the styling that applyThemeToButton puts on a button. The
 * theme works on a button that already has its normal picture, because the highlighted one is
 * derived from it. The highlight colour is read from the settings, so the expectations follow the
 * current scheme.
 */
#include <gtest/gtest.h>

#include "CoreServicesFixture.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"

namespace {

using plat::graphics::Color;
using plat::graphics::Image;
using plat::ui::Button;

class UtilityButtonTest : public CoreServicesTest {};

TEST_F(UtilityButtonTest, TheDefaultButtonImageIsTheResourceWithTwoPointCaps) {
  const Image image = oZUtility::getDefaultButtonImage();
  ASSERT_FALSE(image.isEmpty());
  ASSERT_TRUE(image.capInsets());
  EXPECT_EQ(*image.capInsets(), (plat::graphics::CapInsets{2, 2, 2, 2}));
  // A second call must give an equal image, so the result may not depend on how often it was asked
  // for.
  EXPECT_EQ(oZUtility::getDefaultButtonImage(), image);
}

TEST_F(UtilityButtonTest, ThemedButtonsGetTheCommonLookAndTheHighlightColour) {
  struct Case {
    plat::Rect frame;
    double radius;
  } cases[] = {{{0, 0, 90, 27}, 3}, {{0, 0, 300, 200}, 10}};
  const Color highlight = oZSettings::getSettings().getSchemeColorButtonHighlight();
  for (const Case& c : cases) {
    auto button = plat::ui::View::make<Button>(plat::ui::ButtonType::Custom, c.frame);
    Image icon(4, 4);
    icon.setPixelAt(1, 1, {10, 20, 30, 255});
    // The icon has to be set before the theme is applied; the highlighted picture expected below
    // is this icon tinted as a template.
    button->setImageForState(icon, plat::ui::ControlStateNormal);
    oZUtility::applyThemeToButton(*button);
    EXPECT_EQ(button->backgroundColor(), Color(1, 1, 1, 0.1));
    EXPECT_DOUBLE_EQ(button->cornerRadius(), c.radius);
    EXPECT_EQ(button->borderColor(), Color(1, 1, 1, 0.2));
    EXPECT_EQ(button->borderWidth(), 1);
    EXPECT_EQ(button->imageContentMode(), plat::ui::ContentMode::ScaleAspectFit);
    EXPECT_EQ(button->imageForState(plat::ui::ControlStateHighlighted), icon.tintedAsTemplate(highlight));
    EXPECT_EQ(button->titleColorForState(plat::ui::ControlStateHighlighted), highlight);
    EXPECT_EQ(button->tintColor(), highlight);
  }
}

}  // namespace
