#pragma once

// The root of a view tree shown on a screen. It finds the view under each new
// touch, runs the gesture recognisers and delivers touches to the views; its
// root view controller's view fills it.

#include <memory>

#include "platform/ui/GestureCoordinator.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace plat::ui {

class ViewController;

class Window : public View {
 public:
  ~Window() override;

  Screen& screen() const { return *screen_; }
  // Follows the screen's size (after a window resize or rotation): the
  // window, the presented views and their containers take it, then the
  // root controller and those presented hear of it (viewWillTransitionToSize).
  void screenDidChangeSize();

  std::shared_ptr<ViewController> rootViewController() const { return rootViewController_; }
  void setRootViewController(std::shared_ptr<ViewController> controller);

  // Makes this the application's key window, the one that receives touches.
  void makeKeyAndVisible();
  bool isKeyWindow() const;

  // Recognisers first, then the views under the touches. Windows that draw
  // over the dispatch (touch markers) extend it.
  virtual void sendEvent(const Event& event);

  Responder* nextResponder() const override;

 protected:
  explicit Window(std::shared_ptr<Screen> screen = std::make_shared<Screen>());

 private:
  void deliverToViews(const Event& event);

  std::shared_ptr<Screen> screen_;
  std::shared_ptr<ViewController> rootViewController_;
  GestureCoordinator gestures_;
};

}  // namespace plat::ui
