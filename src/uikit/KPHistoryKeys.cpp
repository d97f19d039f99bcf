/*
 * Gives the two buttons their key roles; the key handling itself is left to plat::ui::KeyCommands.
 */
#include "uikit/KPHistoryKeys.h"

#include "platform/ui/KeyCommands.h"

void KPHistoryKeys::setButtons(const std::shared_ptr<plat::ui::View>& undo,
                               const std::shared_ptr<plat::ui::View>& redo) {
  plat::ui::KeyCommands::setRole(undo, plat::ui::KeyCommandRole::Undo);
  plat::ui::KeyCommands::setRole(redo, plat::ui::KeyCommandRole::Redo);
}
