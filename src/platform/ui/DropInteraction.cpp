/*
 * Routes dropped files through one shared list of interactions. attachToView enters an interaction
 * there; offerDroppedFiles climbs from the hit view through its superviews and calls offer on each
 * one's interactions until one accepts, and deliverDroppedFiles falls back to the application. The
 * list holds weak references, so someone else must keep an interaction alive for it to receive
 * drops.
 */
#include "platform/ui/DropInteraction.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace plat::ui {

namespace {

// Interactions by view; expired entries are dropped as they are met.
std::vector<std::weak_ptr<DropInteraction>>& registry() {
  static std::vector<std::weak_ptr<DropInteraction>> interactions;
  return interactions;
}

// Returns strong references, so a delegate may attach or release interactions while the result is
// being walked.
std::vector<std::shared_ptr<DropInteraction>> interactionsOfView(const View* view) {
  std::vector<std::shared_ptr<DropInteraction>> found;
  auto& all = registry();
  // This sweep must come first: the loop below dereferences each entry without checking it.
  std::erase_if(all, [](const auto& weak) { return weak.expired() || !weak.lock()->view(); });
  for (const auto& weak : all) {
    if (auto interaction = weak.lock(); interaction->view().get() == view) found.push_back(interaction);
  }
  return found;
}

}  // namespace

void DropInteraction::attachToView(const std::shared_ptr<View>& view) {
  view_ = view;
  auto& all = registry();
  // Attaching again only changes the view; a second entry would have the same drop offered twice.
  if (std::none_of(all.begin(), all.end(), [this](const auto& weak) { return weak.lock().get() == this; })) {
    all.push_back(weak_from_this());
  }
}

// Once the session has entered, the delegate hears its end whether or not it took the files; one
// that cannot handle the session hears neither.
bool DropInteraction::offer(const DropSession& session) {
  auto d = delegate();
  if (!d || !d->dropInteractionCanHandleSession(*this, session)) return false;
  d->dropInteractionSessionDidEnter(*this, session);
  const DropOperation operation = d->dropInteractionSessionDidUpdate(*this, session);
  if (operation == DropOperation::Copy || operation == DropOperation::Move) {
    d->dropInteractionPerformDrop(*this, session);
    d->dropInteractionSessionDidEnd(*this, session);
    return true;
  }
  d->dropInteractionSessionDidEnd(*this, session);
  return false;
}

bool DropInteraction::offerDroppedFiles(Window& window, const std::vector<std::filesystem::path>& files,
                                        Point point) {
  if (files.empty()) return false;
  const DropSession session(files, point);
  for (auto view = window.hitTestWithEvent(point, nullptr); view; view = view->superview()) {
    for (const auto& interaction : interactionsOfView(view.get())) {
      if (interaction->offer(session)) return true;
    }
  }
  return false;
}

bool DropInteraction::deliverDroppedFiles(Window& window, std::vector<std::filesystem::path> files,
                                          Point point) {
  // Reached with no files, this answers false; otherwise a view took them and it answers true.
  if (files.empty() || offerDroppedFiles(window, files, point)) return !files.empty();
  for (const auto& file : files)
    Application::shared().openURLOptions(Application::fileURLForPath(file.string()));
  return false;
}

}  // namespace plat::ui
