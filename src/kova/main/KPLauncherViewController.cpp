#include "kova/main/KPLauncherViewController.h"

void KPLauncherViewController::reloadUI() {}
