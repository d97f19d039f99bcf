#pragma once

#include "core/KPAppInfo.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"

namespace testsupport {

// As after an earlier start: this build's what's-new sheet was seen, so a
// start-up goes straight on to the sessions.
inline void markWhatsNewShown() {
  KPAppInfo::info().setLastVersionWhatsNewShown(oZCommon::getAppVersionBuildString());
}

// As after an earlier start that finished the first-run pages and showed
// this build's what's-new sheet.
inline void markStartedBefore() {
  oZAppData::getAppData()->setOnboardingDone(true);
  markWhatsNewShown();
}

}  // namespace testsupport
