#pragma once

// A release of the program with its notes in display order.

#include <string>
#include <vector>

#include "screens/KPWhatsNewItemNode.h"

struct KPWhatsNewVersionNode {
  std::string versionNumber;
  std::vector<KPWhatsNewItemNode> items;
};
