#pragma once

// Lets a view take files dropped on it from the desktop. A drop goes to the
// deepest view under the pointer (or its nearest ancestor) with an
// interaction whose delegate can handle the session and proposes copying
// or moving; files no view takes are opened through the application as
// before. Main thread only.

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/foundation/SharedOnly.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/DropSession.h"

namespace plat::ui {

class DropInteraction;
class View;
class Window;

enum class DropOperation { Cancel, Forbidden, Copy, Move };

class DropInteractionDelegate {
 public:
  virtual ~DropInteractionDelegate() = default;
  virtual bool dropInteractionCanHandleSession(DropInteraction&, const DropSession&) { return true; }
  virtual void dropInteractionSessionDidEnter(DropInteraction&, const DropSession&) {}
  virtual DropOperation dropInteractionSessionDidUpdate(DropInteraction&, const DropSession&) {
    return DropOperation::Copy;
  }
  virtual void dropInteractionPerformDrop(DropInteraction&, const DropSession&) = 0;
  virtual void dropInteractionSessionDidEnd(DropInteraction&, const DropSession&) {}
};

class DropInteraction : public SharedOnly<DropInteraction> {
 public:
  void attachToView(const std::shared_ptr<View>& view);
  std::shared_ptr<View> view() const { return view_.lock(); }
  std::shared_ptr<DropInteractionDelegate> delegate() const { return delegate_.lock(); }

  // Hands files dropped at a window point to the view that takes them, or
  // else opens them through the application; answers whether a view took them.
  static bool deliverDroppedFiles(Window& window, std::vector<std::filesystem::path> files, Point point);
  // Only the first half: answers whether a view took them.
  static bool offerDroppedFiles(Window& window, const std::vector<std::filesystem::path>& files, Point point);

 protected:
  explicit DropInteraction(const std::shared_ptr<DropInteractionDelegate>& delegate) : delegate_(delegate) {}

 private:
  bool offer(const DropSession& session);

  std::weak_ptr<DropInteractionDelegate> delegate_;
  std::weak_ptr<View> view_;
};

}  // namespace plat::ui
