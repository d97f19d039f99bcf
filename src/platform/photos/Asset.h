#pragma once

#include "platform/foundation/Value.h"
#include "platform/graphics/Color.h"

#include <filesystem>
#include <optional>
#include <string>

namespace plat::photos {

// One photo of the library. Immutable: a change (favourite, say) makes a new
// Asset with the same identifier; compare assets by identifier.
class Asset {
 public:
  // Where the pixels come from and how a test library wants them served.
  struct Content {
    std::optional<std::filesystem::path> file;  // an image file, or
    graphics::Rgba8 fill{128, 128, 128, 255};   // a generated flat picture of the pixel size
    double delay = 0;                           // seconds until the final image of a request
    double downloadDelay = 0;  // extra seconds for a cloud-only asset fetched over the network
    int failures = 0;          // the first this many requests fail
    bool alwaysFails = false;
  };
  enum class Kind { Photo, Screenshot, SelfPortrait };

  Asset(std::string localIdentifier, int pixelWidth, int pixelHeight, Date creationDate, Content content);

  const std::string& localIdentifier() const { return localIdentifier_; }
  // Upright size of the full picture.
  int pixelWidth() const { return pixelWidth_; }
  int pixelHeight() const { return pixelHeight_; }
  Date creationDate() const { return creationDate_; }
  bool isFavorite() const { return favorite_; }
  // Only a cloud copy exists; fetching it needs network access.
  bool isCloudOnly() const { return cloudOnly_; }
  Kind kind() const { return kind_; }
  const Content& content() const { return content_; }

  Asset withFavorite(bool favorite) const;
  Asset withCloudOnly(bool cloudOnly) const;
  Asset withKind(Kind kind) const;

 private:
  std::string localIdentifier_;
  int pixelWidth_;
  int pixelHeight_;
  Date creationDate_;
  bool favorite_ = false;
  bool cloudOnly_ = false;
  Kind kind_ = Kind::Photo;
  Content content_;
};

}  // namespace plat::photos
