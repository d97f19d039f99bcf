#pragma once

// The marker recorded first when a session whose history cannot be read is
// opened (type 16): the state as loaded, which cannot be undone. Its record
// is the common head only.

#include "document/KPAction.h"

class KPActionLoadVdl : public KPAction {
 public:
  KPActionLoadVdl() : KPAction(kLoadVdl, "Load Session") {}

  std::string getDetails() const override { return "Load Vorandel X Session"; }
  std::string getShortDescription() const override { return "VDL"; }
};
