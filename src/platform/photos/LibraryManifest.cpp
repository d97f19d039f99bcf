/*
 * Turns a JSON description of a photo library into a LibraryModel plus a list of timed edits. load
 * reads the file and hands the JSON to parse, with the manifest's own folder as the base for
 * picture paths. parse works in a fixed order: authorization, assets, albums, limited selection,
 * edits; albums come after assets because each album entry is checked against the assets already
 * in the model. A bad asset or album is logged and dropped, while an unknown authorization rejects
 * the whole manifest. Edits are only collected here; applyTo later plays one against a model.
 */
#include "platform/photos/LibraryManifest.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/imageio/ImageSource.h"

#include <algorithm>
#include <set>

namespace fs = std::filesystem;

namespace plat::photos {

namespace {

constexpr int kMaximumGeneratedSide = 8192;
constexpr double kMaximumDelay = 3600;

std::optional<AuthorizationStatus> authorizationNamed(const std::string& name) {
  if (name == "notDetermined") return AuthorizationStatus::NotDetermined;
  if (name == "restricted") return AuthorizationStatus::Restricted;
  if (name == "denied") return AuthorizationStatus::Denied;
  if (name == "authorized") return AuthorizationStatus::Authorized;
  if (name == "limited") return AuthorizationStatus::Limited;
  return std::nullopt;
}

// An empty name counts as "regular", so an album entry may leave out its kind. An unknown name
// gives nullopt, which makes addAlbums refuse the album.
std::optional<AssetCollectionSubtype> albumKindNamed(const std::string& name) {
  if (name.empty() || name == "regular") return AssetCollectionSubtype::AlbumRegular;
  if (name == "synced") return AssetCollectionSubtype::AlbumSyncedAlbum;
  if (name == "shared") return AssetCollectionSubtype::AlbumCloudShared;
  if (name == "imported") return AssetCollectionSubtype::AlbumImported;
  return std::nullopt;
}

// Clamps to the range 0 to kMaximumDelay: -1 becomes 0 and 5000 becomes 3600, so a typing error
// can't park an edit for days.
double delayIn(const Value& entry, std::string_view key) {
  return std::clamp(entry[key].asDouble(0.0), 0.0, kMaximumDelay);
}

// A relative path that stays inside the folder.
std::optional<fs::path> fileInside(const fs::path& folder, const std::string& name) {
  const fs::path relative(name);
  if (name.empty() || relative.is_absolute()) return std::nullopt;
  // Refuses each path with a ".." part, even one like "a/../b.jpg" that would end up inside the
  // folder again. The check is on the text of the path and doesn't touch the disk.
  for (const auto& part : relative) {
    if (part == "..") return std::nullopt;
  }
  return folder / relative;
}

graphics::Rgba8 colourIn(const Value& entry) {
  const Value& colour = entry["color"];
  // A colour with fewer than three channels is replaced as a whole by opaque mid grey, not filled
  // up channel by channel.
  if (!colour.isArray() || colour.size() < 3) return {128, 128, 128, 255};
  auto channel = [&](size_t i, int fallback) {
    // Clamps before narrowing to a byte, as a plain cast would wrap: 300 becomes 255, not 44, and
    // -5 becomes 0.
    return static_cast<uint8_t>(std::clamp<int64_t>(colour[i].asInt(fallback), 0, 255));
  };
  return {channel(0, 128), channel(1, 128), channel(2, 128), channel(3, 255)};
}

// Returns nullptr after a log line when the entry can't be used, and callers must skip it. The
// position is the entry's index in its own list; it serves the log and the creation date.
std::shared_ptr<const Asset> assetFrom(const Value& entry, const fs::path& folder, size_t position) {
  const std::string identifier = entry["id"].asString();
  if (identifier.empty()) {
    logWarning("Library manifest: asset {} has no id", position);
    return nullptr;
  }
  Asset::Content content;
  content.fill = colourIn(entry);
  content.delay = delayIn(entry, "delay");
  content.downloadDelay = delayIn(entry, "downloadDelay");
  content.failures = static_cast<int>(std::clamp<int64_t>(entry["failures"].asInt(0), 0, 1000));
  content.alwaysFails = entry["fail"].asBool(false);
  auto width = static_cast<int>(entry["width"].asInt(0));
  auto height = static_cast<int>(entry["height"].asInt(0));
  // A file overrides the width and height given in the entry, and one that is refused or
  // unreadable drops the asset instead of falling back to a generated picture.
  if (entry.contains("file")) {
    content.file = fileInside(folder, entry["file"].asString());
    if (!content.file) {
      logWarning("Library manifest: asset {} names a file outside the manifest's folder", identifier);
      return nullptr;
    }
    const auto source = imageio::ImageSource::createWithFile(*content.file);
    if (!source) {
      logWarning("Library manifest: asset {} names no readable image", identifier);
      return nullptr;
    }
    // Orientations 5 to 8 include a quarter turn, so the sides swap: a file stored as 4000 x 3000
    // with orientation 6 becomes an asset of 3000 x 4000.
    const bool turned = source->orientation() >= 5;
    width = turned ? source->pixelHeight() : source->pixelWidth();
    height = turned ? source->pixelWidth() : source->pixelHeight();
  }
  // The upper limit holds for generated pictures only; a file may be larger, but its sides must
  // still be above zero.
  const bool generatedTooLarge =
      !content.file && (width > kMaximumGeneratedSide || height > kMaximumGeneratedSide);
  if (width <= 0 || height <= 0 || generatedTooLarge) {
    logWarning("Library manifest: asset {} needs a width and height of 1 to {}", identifier,
               kMaximumGeneratedSide);
    return nullptr;
  }
  // Each position adds a millisecond, so that entries with the same "created", or none, get
  // distinct dates in manifest order: the third entry at 1700000000 is dated 1700000000.002.
  Asset asset(identifier, width, height,
              Date::fromUnixSeconds(entry["created"].asDouble(0.0) + position * 1e-3), content);
  asset = asset.withFavorite(entry["favorite"].asBool(false)).withCloudOnly(entry["cloudOnly"].asBool(false));
  const std::string kind = entry["kind"].asString();
  if (kind == "screenshot") asset = asset.withKind(Asset::Kind::Screenshot);
  if (kind == "selfie") asset = asset.withKind(Asset::Kind::SelfPortrait);
  return std::make_shared<const Asset>(std::move(asset));
}

std::vector<std::string> stringsIn(const Value& list) {
  std::vector<std::string> result;
  if (const Value::Array* items = list.getArray()) {
    for (const Value& item : *items) {
      if (item.isString()) result.push_back(item.asString());
    }
  }
  return result;
}

void addAlbums(const Value& albums, LibraryModel& model) {
  const Value::Array* entries = albums.getArray();
  if (!entries) return;
  for (const Value& entry : *entries) {
    LibraryModel::Album album;
    album.identifier = entry["id"].asString();
    album.title = entry["title"].asString(album.identifier);
    const auto kind = albumKindNamed(entry["kind"].asString());
    // The first album with an id wins; a later one is refused, since lookups by id would not reach
    // it.
    if (album.identifier.empty() || !kind || model.album(album.identifier)) {
      logWarning("Library manifest: album \"{}\" refused (missing or repeated id, or unknown kind)",
                 album.identifier);
      continue;
    }
    album.subtype = *kind;
    for (const std::string& id : stringsIn(entry["assets"])) {
      if (model.asset(id)) {
        album.assetIdentifiers.push_back(id);
      } else {
        logWarning("Library manifest: album {} names an unknown asset {}", album.identifier, id);
      }
    }
    model.addAlbum(std::move(album));
  }
}

// Added assets are built now, so their files are opened while the manifest is parsed, not when the
// edit falls due.
LibraryManifest::Edit editFrom(const Value& entry, const fs::path& folder) {
  LibraryManifest::Edit edit;
  edit.at = delayIn(entry, "at");
  if (const Value::Array* added = entry["addAssets"].getArray()) {
    for (size_t i = 0; i < added->size(); ++i) {
      if (auto asset = assetFrom((*added)[i], folder, i))
        edit.addAssets.emplace_back(asset, (*added)[i]["album"].asString());
    }
  }
  edit.deleteAssets = stringsIn(entry["deleteAssets"]);
  edit.deleteAlbums = stringsIn(entry["deleteAlbums"]);
  edit.favorites = stringsIn(entry["favorite"]);
  return edit;
}

}  // namespace

// Additions run before deletions, and favorites come last. An asset that one edit both adds and
// deletes is therefore gone at the end, and marking it as a favorite does nothing.
void LibraryManifest::Edit::applyTo(LibraryModel& target) const {
  for (const auto& [asset, album] : addAssets) {
    // An asset whose id is already present is skipped completely, so it isn't put into the named
    // album either.
    if (target.asset(asset->localIdentifier())) continue;
    target.addAsset(asset);
    if (LibraryModel::Album* found = target.album(album))
      found->assetIdentifiers.push_back(asset->localIdentifier());
  }
  for (const std::string& id : deleteAssets) target.removeAsset(id);
  for (const std::string& id : deleteAlbums) target.removeAlbum(id);
  for (const std::string& id : favorites) {
    if (auto asset = target.asset(id))
      target.replaceAsset(std::make_shared<const Asset>(asset->withFavorite(true)));
  }
}

std::optional<LibraryManifest> LibraryManifest::parse(const Value& manifest, const fs::path& folder) {
  if (!manifest.isDictionary()) {
    logError("Library manifest is not a JSON object");
    return std::nullopt;
  }
  LibraryManifest result;
  if (manifest.contains("authorization")) {
    const auto status = authorizationNamed(manifest["authorization"].asString());
    if (!status) {
      logError("Library manifest: unknown authorization \"{}\"", manifest["authorization"].asString());
      return std::nullopt;
    }
    result.authorization = *status;
  }
  // Unlike "authorization", a missing or unknown value here falls back to Authorized without a log
  // line.
  result.authorizationOnRequest = authorizationNamed(manifest["authorizationOnRequest"].asString())
                                      .value_or(AuthorizationStatus::Authorized);
  if (const Value::Array* assets = manifest["assets"].getArray()) {
    for (size_t i = 0; i < assets->size(); ++i) {
      auto asset = assetFrom((*assets)[i], folder, i);
      // The first asset with an id wins; later ones are dropped without a log line.
      if (asset && !result.model.asset(asset->localIdentifier())) result.model.addAsset(asset);
    }
  }
  addAlbums(manifest["albums"], result.model);
  // The key's presence matters: an empty list sets an empty selection, which hides every asset
  // under limited access, while a missing key sets none and hides nothing.
  if (manifest.contains("limitedSelection")) {
    const auto ids = stringsIn(manifest["limitedSelection"]);
    result.model.setLimitedSelection(std::set<std::string>(ids.begin(), ids.end()));
  }
  if (const Value::Array* changes = manifest["changes"].getArray()) {
    for (const Value& entry : *changes) result.edits.push_back(editFrom(entry, folder));
  }
  return result;
}

std::optional<LibraryManifest> LibraryManifest::load(const fs::path& manifestFile) {
  const auto text = FileUtils::readText(manifestFile);
  if (!text) return std::nullopt;
  const auto json = Json::parse(*text);
  if (!json) return std::nullopt;
  return parse(*json, manifestFile.parent_path());
}

}  // namespace plat::photos
