#pragma once

// Makes an object that is both a collection view's flow-layout delegate and
// its data source (a strip or bar of items) serve the collection view in
// both roles; the collection view holds it weakly.

#include <memory>

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegateFlowLayout.h"

template <class Owner>
void serveCollectionView(plat::ui::CollectionView& view, const std::shared_ptr<Owner>& owner) {
  view.setDelegate(std::shared_ptr<plat::ui::CollectionViewDelegate>(
      owner, static_cast<plat::ui::CollectionViewDelegate*>(
                 static_cast<plat::ui::CollectionViewDelegateFlowLayout*>(owner.get()))));
  view.setDataSource(std::shared_ptr<plat::ui::CollectionViewDataSource>(
      owner, static_cast<plat::ui::CollectionViewDataSource*>(owner.get())));
}
