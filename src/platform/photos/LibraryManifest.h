#pragma once

// A photo library described by a JSON manifest, for tests and demos:
//
// {
//   "authorization": "authorized" | "limited" | "denied" | "restricted" | "notDetermined",
//   "authorizationOnRequest": "authorized",          // what a request grants
//   "limitedSelection": ["a1"],                      // visible assets when limited
//   "assets": [{"id": "a1", "width": 400, "height": 300, "color": [255, 0, 0, 255],
//               "file": "pictures/a.jpg",            // instead of width/height/color
//               "created": 1700000000,               // Unix seconds
//               "favorite": true, "cloudOnly": true, "kind": "screenshot" | "selfie",
//               "delay": 0.5, "downloadDelay": 2, "failures": 2, "fail": true}],
//   "albums": [{"id": "beach", "title": "Beach", "kind": "regular" | "synced" | "shared" | "imported",
//               "assets": ["a1"]}],
//   "changes": [{"at": 2.0, "addAssets": [{...asset..., "album": "beach"}],
//                "deleteAssets": ["a1"], "deleteAlbums": ["beach"], "favorite": ["a2"]}]
// }
//
// Files are named relative to the manifest's folder and may not leave it.
// Times are seconds on the main loop's clock. Invalid entries are refused
// with a log line; a manifest that is not such an object yields nothing.

#include "platform/foundation/Value.h"
#include "platform/photos/LibraryModel.h"
#include "platform/photos/PhotosTypes.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plat::photos {

class LibraryManifest {
 public:
  struct Edit {
    double at = 0;
    std::vector<std::pair<std::shared_ptr<const Asset>, std::string>> addAssets;  // asset, album or ""
    std::vector<std::string> deleteAssets;
    std::vector<std::string> deleteAlbums;
    std::vector<std::string> favorites;

    // Applies the edit to a model; unknown identifiers are skipped.
    void applyTo(LibraryModel& model) const;
  };

  static std::optional<LibraryManifest> parse(const Value& manifest, const std::filesystem::path& folder);
  static std::optional<LibraryManifest> load(const std::filesystem::path& manifestFile);

  LibraryModel model;
  AuthorizationStatus authorization = AuthorizationStatus::Authorized;
  AuthorizationStatus authorizationOnRequest = AuthorizationStatus::Authorized;
  std::vector<Edit> edits;
};

}  // namespace plat::photos
