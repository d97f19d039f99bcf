/*
 * Checks which links oZUtility opens and which schemes it asks about, using a recording backend in
 * place of the real link opener.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/oZUtility.h"
#include "platform/ui/LinkOpener.h"
#include "support/RecordingLinks.h"

namespace {

class UtilityLinksTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::ui::LinkOpener::shared().setBackend(links_); }
  // The opener is shared by the whole process, so the backend must be taken out again or it would
  // carry over into later tests.
  void TearDown() override { plat::ui::LinkOpener::shared().setBackend(nullptr); }
  std::shared_ptr<testsupport::RecordingLinks> links_ = std::make_shared<testsupport::RecordingLinks>();
};

TEST_F(UtilityLinksTest, YouTubeLinksGoToTheAppWhenItTakesThemElseToTheBrowser) {
  const std::string link = "https://www.youtube.com/watch?v=abc&next=https";
  oZUtility::openYouTubeURL(link);
  EXPECT_EQ(links_->opened, std::vector<std::string>{link});

  links_->handled = {"youtube"};
  links_->opened.clear();
  oZUtility::openYouTubeURL(link);
  // Each "https" in the link is replaced, including the one in the query, not just the scheme at
  // the front.
  EXPECT_EQ(links_->opened, std::vector<std::string>{"youtube://www.youtube.com/watch?v=abc&next=youtube"});

  links_->opened.clear();
  oZUtility::openYouTubeURL("not a link");
  EXPECT_TRUE(links_->opened.empty());
}

TEST_F(UtilityLinksTest, TheVideoAppCountsAsInstalledWhenItsSchemeIsTaken) {
  EXPECT_FALSE(oZUtility::isVorandelVInstalled());
  links_->handled = {"vorandelv"};
  EXPECT_TRUE(oZUtility::isVorandelVInstalled());
  // Asking whether the app is there must not open anything.
  EXPECT_TRUE(links_->opened.empty());
}

}  // namespace
