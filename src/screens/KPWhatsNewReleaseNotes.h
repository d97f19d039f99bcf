#pragma once

// The release notes the what's-new sheet shows, newest version first; built
// afresh at each call, each note localised by its English text.

#include <vector>

#include "screens/KPWhatsNewVersionNode.h"

std::vector<KPWhatsNewVersionNode> whatsNewReleaseNotes();
