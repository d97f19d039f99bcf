#pragma once

// Hands every touch event to the editor's touch observers before the
// application dispatches it. It sits on the application's event hook for as
// long as it lives. Main thread only.

#include <functional>
#include <memory>

#include "platform/ui/Application.h"

class KPStartupEditorState;

class KPApplication {
 public:
  // Asked at every event, so an editor state made after this object still
  // hears touches; a null answer means nobody listens yet.
  using EditorStateSource = std::function<std::shared_ptr<KPStartupEditorState>()>;

  KPApplication(plat::ui::Application& application, EditorStateSource editorState);
  ~KPApplication();
  KPApplication(const KPApplication&) = delete;
  KPApplication& operator=(const KPApplication&) = delete;

  void sendEvent(const plat::ui::Event& event) const;

 private:
  plat::ui::Application& application_;
  EditorStateSource editorState_;
  plat::ui::Application::HookId hook_;
};
