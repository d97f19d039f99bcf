#pragma once

// The about and settings screen as tablets show it (the same stand-in as
// the phone's until its pages exist).

#include "screens/KPAboutWrapper.h"

class KPAboutWrapper_iPad : public KPAboutWrapper {
 protected:
  KPAboutWrapper_iPad() = default;
};
