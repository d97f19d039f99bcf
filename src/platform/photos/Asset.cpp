/*
 * Builds photo assets and derives changed ones: each with-method copies the whole asset, sets one
 * field in the copy and returns it, so the original stays as it was and calls can be chained.
 */
#include "platform/photos/Asset.h"

namespace plat::photos {

Asset::Asset(std::string localIdentifier, int pixelWidth, int pixelHeight, Date creationDate, Content content)
    : localIdentifier_(std::move(localIdentifier)),
      pixelWidth_(pixelWidth),
      pixelHeight_(pixelHeight),
      creationDate_(creationDate),
      content_(std::move(content)) {}

Asset Asset::withFavorite(bool favorite) const {
  Asset copy = *this;
  copy.favorite_ = favorite;
  return copy;
}

Asset Asset::withCloudOnly(bool cloudOnly) const {
  Asset copy = *this;
  copy.cloudOnly_ = cloudOnly;
  return copy;
}

Asset Asset::withKind(Kind kind) const {
  Asset copy = *this;
  copy.kind_ = kind;
  return copy;
}

}  // namespace plat::photos
