/*
 * Builds a library model from a folder on disk. Images directly in the root become assets without
 * an album; each visible subfolder becomes an album of the images directly inside it, and deeper
 * folders are not searched. Every file passes through assetForFile, which reads its size, date and
 * kind, and files it cannot open are left out.
 */
#include "platform/photos/LibraryFolderScanner.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/imageio/ImageSource.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>

namespace fs = std::filesystem;

namespace plat::photos {

namespace {

std::string lowercase(std::string text) {
  // tolower is undefined for negative values, so bytes above 127 must arrive as unsigned char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// "2024:05:06 07:08:09" as the moment a photo was taken (read as UTC).
std::optional<Date> exifDate(const Value& properties) {
  const std::string text = properties["{EXIF}"]["DateTimeOriginal"].asString();
  std::tm parts{};
  if (std::sscanf(text.c_str(), "%d:%d:%d %d:%d:%d", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                  &parts.tm_hour, &parts.tm_min, &parts.tm_sec) != 6) {
    return std::nullopt;
  }
  // std::tm counts years from 1900 and months from 0, so May 2024 is stored as 124 and 4.
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  const time_t seconds = timegm(&parts);
  if (seconds == -1) return std::nullopt;
  return Date::fromUnixSeconds(static_cast<double>(seconds));
}

bool isHidden(const fs::path& path) {
  return path.filename().string().starts_with(".");
}

std::vector<fs::path> imageFilesIn(const fs::path& folder) {
  return FileUtils::contentsOfDirectory(folder, FileUtils::Depth::Shallow,
                                        [](const fs::directory_entry& entry) {
                                          return !isHidden(entry.path()) && entry.is_regular_file() &&
                                                 LibraryFolderScanner::isImageFileName(entry.path());
                                        });
}

}  // namespace

bool LibraryFolderScanner::isImageFileName(const fs::path& file) {
  static const std::array<std::string, 6> extensions{".jpg", ".jpeg", ".png", ".webp", ".heic", ".heif"};
  const std::string extension = lowercase(file.extension().string());
  return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

std::shared_ptr<const Asset> LibraryFolderScanner::assetForFile(const fs::path& file, const fs::path& root) {
  const auto source = imageio::ImageSource::createWithFile(file);
  if (!source) {
    logWarning("Photo library skips {}: not a readable image", file.string());
    return nullptr;
  }
  // EXIF orientations 5 to 8 include a quarter turn, so the stored sides are swapped: 4000 x 3000
  // with orientation 6 is shown as 3000 x 4000.
  const bool turned = source->orientation() >= 5;
  const int width = turned ? source->pixelHeight() : source->pixelWidth();
  const int height = turned ? source->pixelWidth() : source->pixelHeight();
  // The capture date comes first, then the file's creation date, then the present moment, so an
  // asset always has a date to sort by.
  const Date created =
      exifDate(source->properties()).value_or(FileUtils::creationDate(file).value_or(Date::now()));
  Asset::Content content;
  content.file = file;
  // The path relative to the root serves as identifier, for example "Trip/a.jpg". Files of the
  // same name in different folders stay distinct, but renaming or moving one gives it a new
  // identifier.
  Asset asset(file.lexically_relative(root).generic_string(), width, height, created, content);
  if (lowercase(file.filename().string()).starts_with("screenshot"))
    asset = asset.withKind(Asset::Kind::Screenshot);
  return std::make_shared<const Asset>(std::move(asset));
}

LibraryModel LibraryFolderScanner::scan(const fs::path& root) {
  LibraryModel model;
  for (const fs::path& file : imageFilesIn(root)) {
    if (auto asset = assetForFile(file, root)) model.addAsset(asset);
  }
  const auto folders =
      FileUtils::contentsOfDirectory(root, FileUtils::Depth::Shallow, [](const fs::directory_entry& entry) {
        // is_directory follows symbolic links, so links are excluded separately; otherwise a
        // linked folder would become an album too.
        return !isHidden(entry.path()) && entry.is_directory() && !entry.is_symlink();
      });
  for (const fs::path& folder : folders) {
    LibraryModel::Album album;
    album.title = folder.filename().string();
    album.identifier = albumIdentifier(album.title);
    album.folder = folder;
    std::vector<std::shared_ptr<const Asset>> members;
    for (const fs::path& file : imageFilesIn(folder)) {
      if (auto asset = assetForFile(file, root)) members.push_back(asset);
    }
    // Album order is oldest first; the stable sort leaves photos with equal dates in the order
    // they were listed.
    std::stable_sort(members.begin(), members.end(),
                     [](const auto& a, const auto& b) { return a->creationDate() < b->creationDate(); });
    for (const auto& asset : members) {
      model.addAsset(asset);
      album.assetIdentifiers.push_back(asset->localIdentifier());
    }
    // A folder without readable images still becomes an album, with no members.
    model.addAlbum(std::move(album));
  }
  return model;
}

}  // namespace plat::photos
