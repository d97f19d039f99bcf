#include "kova/main/KPLauncherViewController.h"

#include "platform/foundation/Log.h"

void KPLauncherViewController::reloadUI() {}

void KPLauncherViewController::switchUIToKova(bool kova) {
  plat::logInfo("Interface switch to {} requested; no main screen to present yet", kova ? "Kova" : "classic");
}
