#pragma once

// A view a collection or table view shows and reuses: taken from a reuse
// queue by identifier and made ready again by prepareForReuse.

#include <string>

#include "platform/ui/CollectionViewLayoutAttributes.h"
#include "platform/ui/View.h"

namespace plat::ui {

class CollectionReusableView : public View {
 protected:
  using View::View;
  CollectionReusableView() = default;

 public:
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }
  // Called before the view is handed out again.
  virtual void prepareForReuse() {}
  // Takes the layout's frame, alpha, transform and hidden state.
  virtual void applyLayoutAttributes(const CollectionViewLayoutAttributes& attributes);

 private:
  std::string reuseIdentifier_;
};

}  // namespace plat::ui
