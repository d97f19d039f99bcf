#include "platform/ui/ViewController.h"

#include "platform/ui/View.h"

namespace plat::ui {

ViewController::~ViewController() {
  if (view_ && view_->viewController() == this) view_->setViewController(nullptr);
}

std::shared_ptr<View> ViewController::view() {
  if (!view_) {
    loadView();
    if (!view_) setView(std::make_shared<View>());
    viewDidLoad();
  }
  return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
  if (view_ && view_->viewController() == this) view_->setViewController(nullptr);
  view_ = std::move(view);
  if (view_) view_->setViewController(this);
}

void ViewController::loadView() {
  setView(std::make_shared<View>());
}

Responder* ViewController::nextResponder() const {
  if (!view_) return nullptr;
  return view_->superview().get();
}

}  // namespace plat::ui
