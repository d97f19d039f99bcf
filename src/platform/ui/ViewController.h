#pragma once

// The slot a view controller takes in the responder chain: between its view
// and the view's superview. Presentation and containment come later.

#include <memory>

#include "platform/ui/Responder.h"

namespace plat::ui {

class View;

class ViewController : public Responder {
 public:
  ViewController() = default;
  ~ViewController() override;

  // Made on first use by loadView (a plain view unless overridden).
  std::shared_ptr<View> view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(std::shared_ptr<View> view);

  Responder* nextResponder() const override;

 protected:
  virtual void loadView();
  virtual void viewDidLoad() {}

 private:
  std::shared_ptr<View> view_;
};

}  // namespace plat::ui
