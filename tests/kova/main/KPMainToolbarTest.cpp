// The Kova main screen's top toolbar: its buttons tell the delegate, the
// send button shows only while a picture of the video app is edited, the
// view-layer icon follows the single-layer view, three buttons turn with a
// phone, and sending hands the picture over and returns to the sessions.

#include <numbers>

#include "core/oZCommon.h"
#include "kova/main/KPMainToolbar.h"
#include "kova/main/KovaDocumentTest.h"
#include "platform/ui/Button.h"
#include "support/RecordingLinks.h"

namespace {

class RecordingToolbarDelegate : public KPMainToolbarDelegate {
 public:
  void mainToolbarHome() override { calls.emplace_back("home"); }
  void mainToolbarToggleViewOnlyLayer() override { calls.emplace_back("viewOnlyLayer"); }
  void mainToolbarToggleLayerStack() override { calls.emplace_back("layerStack"); }
  void mainToolbarExport() override { calls.emplace_back("export"); }
  void mainToolbarSendToVideoEditor() override { calls.emplace_back("send"); }
  std::vector<std::string> calls;
};

class KPMainToolbarTest : public KovaDocumentTest {
 protected:
  std::shared_ptr<KPMainToolbar> makeToolbar() {
    startDriver();
    auto toolbar = plat::ui::ViewController::make<KPMainToolbar>();
    toolbar->view();
    return toolbar;
  }
};

TEST_F(KPMainToolbarTest, ButtonsTellTheDelegateAndNothingWithoutOne) {
  const auto toolbar = makeToolbar();
  const auto press = [&] {
    for (const auto& button :
         {toolbar->homeButton(), toolbar->sendToVideoEditorButton(), toolbar->viewLayerButton(),
          toolbar->layerStackButton(), toolbar->exportButton()})
      button->sendActionsForControlEvents(plat::ui::ControlEventTouchUpInside);
  };
  press();
  const auto delegate = std::make_shared<RecordingToolbarDelegate>();
  toolbar->setDelegate(delegate);
  press();
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"home", "send", "viewOnlyLayer", "layerStack", "export"}));
  EXPECT_TRUE(toolbar->sendToVideoEditorButton()->isHidden()) << "a fresh toolbar hides the send button";
  toolbar->setViewLayerEnabled(false);
  EXPECT_FALSE(toolbar->viewLayerButton()->isEnabled());
}

// Portrait undoes any turn; landscape left turns by +q, landscape right
// and upside down by -q; home and send never turn.
TEST_F(KPMainToolbarTest, ThreeButtonsTurnWithThePhone) {
  const auto toolbar = makeToolbar();
  struct Case {
    int64_t orientation;
    double turn;
  };
  for (const Case& c :
       {Case{3, KPMainToolbar::kQuarterTurn}, Case{1, 0}, Case{4, -KPMainToolbar::kQuarterTurn},
        Case{2, -KPMainToolbar::kQuarterTurn}, Case{1, 0}}) {
    toolbar->changeOrientationTo(c.orientation);
    settle(0.4);
    const auto expected = plat::AffineTransform::rotation(c.turn);
    for (const auto& button :
         {toolbar->exportButton(), toolbar->viewLayerButton(), toolbar->layerStackButton()})
      EXPECT_EQ(button->transform(), expected) << "orientation " << c.orientation;
    EXPECT_TRUE(toolbar->homeButton()->transform().isIdentity());
    EXPECT_TRUE(toolbar->sendToVideoEditorButton()->transform().isIdentity());
  }
  EXPECT_EQ(KPMainToolbar::kQuarterTurn, 1.570796251296997);
}

// The send button shows exactly while a picture of the video app is
// edited; sending hands the flattened picture over, closes the document
// and shows the session screen.
TEST_F(KPMainToolbarTest, SendingHandsThePictureOverAndOpensTheSessions) {
  openDocument();
  const auto toolbar = screen->mainToolbar();
  EXPECT_TRUE(toolbar->sendToVideoEditorButton()->isHidden());
  oZAppData::getAppData()->setVideoEditorImageTag("clip-7");
  screen->openBrowser();
  ASSERT_TRUE(runUntil([&] { return screen->sessionVC() && !screen->sessionVC()->isBeingPresented(); }));
  screen->sessionVC()->photoBrowserViewCancelled();
  settle(1.0);
  EXPECT_FALSE(toolbar->sendToVideoEditorButton()->isHidden()) << "shown once the session screen went";

  const auto links = std::make_shared<testsupport::RecordingLinks>();
  links->handled = {oZAppData::kEditedImageScheme};
  plat::ui::LinkOpener::shared().setBackend(links);
  toolbar->sendToVideoEditorButton()->sendActionsForControlEvents(plat::ui::ControlEventTouchUpInside);
  plat::ui::LinkOpener::shared().setBackend(nullptr);
  ASSERT_EQ(links->opened.size(), 1u);
  EXPECT_EQ(links->opened[0], "receiveVorandelEditedImage://app?id=clip-7");
  const auto container = oZCommon::getSharedLocationPath(oZCommon::kGroupIdentifier);
  ASSERT_TRUE(container);
  EXPECT_TRUE(std::filesystem::exists(*container / oZAppData::kImageToEditFileName));
  EXPECT_EQ(layers().numberOfLayers(), 0);
  EXPECT_FALSE(KPSession::getSession().getCurrentSession());
  ASSERT_TRUE(runUntil([&] { return screen->sessionVC() && !screen->sessionVC()->isBeingPresented(); }));
  EXPECT_EQ(screen->presentedViewController(), screen->sessionVC());
}

}  // namespace
