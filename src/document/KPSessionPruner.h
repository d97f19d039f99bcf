#pragma once

// Shrinks a session that is not open to what its present state needs: the
// layer stack and its info, each layer's attributes and its current image and
// mask file (copied byte for byte as version 0; the stored edit sequences are
// kept, so readers pick those copies), the thumbnail, the layer-ID counters,
// "mark" and an empty "historyFile" carrying the old one's modification
// time, so the session keeps its place in the list. Undo steps, older
// versions, mask steps and anything else go.
//
// Version files a crash left hidden (see KPActionHistory) are put back
// first, as opening the session would, so the copy keeps the newest state.
//
// All or nothing: the pruned copy is assembled beside the session under a
// hidden name and swapped in by rename; any failure (a stack that does not
// decode, a file that cannot be copied, a swap refused) leaves the session
// exactly as it was. A run cut short by a crash is finished at the next
// start by recoverInterruptedRuns().
//
// Main thread only: the check that the session is not the current one and
// the swap are one step there, as the store changes only on the main thread.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

class KPSession;

class KPSessionPruner {
 public:
  // Asked before every change on the disk, with the change's name; answering
  // true makes that change fail. Tests use it to break a run at each point.
  using FaultInjector = std::function<bool(std::string_view change)>;

  // Prunes a session of the program's store; false for the current session
  // or when nothing was changed.
  static bool pruneSession(const std::string& name);
  // The same within `store`'s data folder.
  static bool pruneSessionOfStore(const std::string& name, const KPSession& store,
                                  const FaultInjector& injectFault = {});
  // Leftovers of runs cut short in `dataFolder`: a session left only under
  // its hidden aside name (a crash between the two renames) is put back, and
  // copies that are no longer needed are removed.
  static void recoverInterruptedRuns(const std::filesystem::path& dataFolder);
};
