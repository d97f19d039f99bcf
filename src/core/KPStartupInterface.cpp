/*
 * Fills the callback table either with static functions of the program's views or with lambdas
 * that do nothing. Both fill every member, so callers can invoke them untested; an empty
 * std::function would throw.
 */
#include "core/KPStartupInterface.h"

#include "document/KPSessionViewController.h"
#include "io/picker/KPPhotoBrowserViewController.h"
#include "kova/main/KPLauncherViewController.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZInfoView.h"

KPStartupInterface KPStartupInterface::standard() {
  // Designated initialisers must keep the struct's declaration order, and a member left out here
  // would silently stay empty.
  return {
      .showMessage = &oZInfoView::showMessage,
      .coverApp = &oZAppCoverView::coverAppWithMessageShowActivity,
      .uncover = &oZAppCoverView::uncover,
      .updateMaskLibrary = &KPPhotoBrowserViewController::updateMaskLibrary,
      .updateSessions = &KPSessionViewController::updateSessions,
      .updatePasteboard = &KPPhotoBrowserViewController::updatePasteboard,
      .reloadUI = &KPLauncherViewController::reloadUI,
  };
}

KPStartupInterface KPStartupInterface::silent() {
  return {
      .showMessage = [](const std::string&) {},
      .coverApp = [](const std::string&, bool) {},
      .uncover = [] {},
      .updateMaskLibrary = [] {},
      .updateSessions = [] {},
      .updatePasteboard = [] {},
      .reloadUI = [] {},
  };
}
