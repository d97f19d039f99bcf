#pragma once

// The small enumerations and option records of the photo library. Numbers
// match the values the app stores and compares (authorisation 3 is
// "authorised", collection subtype 209 is the whole library, ...).

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace plat::photos {

enum class AuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3, Limited = 4 };
enum class AccessLevel { AddOnly = 1, ReadWrite = 2 };

enum class AssetCollectionType { Album = 1, SmartAlbum = 2 };
enum class AssetCollectionSubtype {
  AlbumRegular = 2,
  AlbumSyncedAlbum = 5,
  AlbumImported = 6,
  AlbumCloudShared = 101,
  SmartAlbumFavorites = 203,
  SmartAlbumRecentlyAdded = 206,
  SmartAlbumUserLibrary = 209,
  SmartAlbumSelfPortraits = 210,
  SmartAlbumScreenshots = 211,
  Any = std::numeric_limits<int>::max(),
};

// An estimated count that the library cannot give (smart albums).
inline constexpr int64_t kNotFound = std::numeric_limits<int64_t>::max();

struct FetchOptions {
  // 0: no limit. A limit keeps the first items of the result's own order.
  int64_t fetchLimit = 0;
  // Collections only: keep those whose title equals this exactly.
  std::optional<std::string> title;
};

enum class ImageContentMode { AspectFit = 0, AspectFill = 1 };
enum class ImageRequestDeliveryMode { Opportunistic = 0, HighQualityFormat = 1, FastFormat = 2 };
enum class ImageRequestResizeMode { None = 0, Fast = 1, Exact = 2 };
enum class ImageRequestVersion { Current = 0, Unadjusted = 1, Original = 2 };

// Version and resize mode are taken for the callers' sake: every picture is
// the current version, resized with area averaging.
struct ImageRequestOptions {
  ImageRequestVersion version = ImageRequestVersion::Current;
  ImageRequestDeliveryMode deliveryMode = ImageRequestDeliveryMode::Opportunistic;
  ImageRequestResizeMode resizeMode = ImageRequestResizeMode::Fast;
  // Cloud-only assets are fetched only when this is set.
  bool networkAccessAllowed = false;
};

// Pixel size of an image request; kMaximumImageSize asks for the full picture.
struct ImageTargetSize {
  double width = -1;
  double height = -1;
  bool isMaximum() const { return width <= 0 || height <= 0; }
};
inline constexpr ImageTargetSize kMaximumImageSize{-1, -1};

// Request identifiers are positive; 0 means "no request".
using ImageRequestId = int32_t;
inline constexpr ImageRequestId kInvalidImageRequestId = 0;

// Keys of the info dictionary handed with every image or data answer.
inline constexpr std::string_view kImageResultIsDegradedKey = "ImageResultIsDegraded";
inline constexpr std::string_view kImageResultIsInCloudKey = "ImageResultIsInCloud";
inline constexpr std::string_view kImageResultRequestIdKey = "ImageResultRequestID";
inline constexpr std::string_view kImageErrorKey = "ImageError";

}  // namespace plat::photos
