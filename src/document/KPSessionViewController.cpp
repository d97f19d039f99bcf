#include "document/KPSessionViewController.h"

void KPSessionViewController::updateSessions() {}
