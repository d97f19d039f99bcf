#pragma once

// What ending a mask edit does to the edited layer, shared by the mask page
// and the editor's recovery of an edit left open when the app stopped.

#include <memory>

#include "platform/foundation/Forward.h"

class KPAction;
class KPLayer;

// Draws `layer`'s items (text or shapes) with `render` into its colour
// while its alpha, the edited mask, stays.
void mergeItemsKeepingMask(KPLayer& layer, void (*render)(KPLayer&, bool), bool standAlone);

// Draws `layer`'s texts (over its stored colour: the pixels in memory show
// them already) and then its shapes over them, keeping the edited mask;
// whether it had any. The lists stay for the caller to record and drop.
bool mergeTextsAndShapesKeepingMask(KPLayer& layer);

// The "Edit Mask" history step of `layer`: when items were merged into its
// colour, a step that brings them back from `oldAttributes` (the layer's
// attributes before the merge); else an image step.
std::shared_ptr<KPAction> editMaskAction(const KPLayer& layer, const plat::Value& oldAttributes, bool merged);
