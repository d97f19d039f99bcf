#pragma once

// The photo library layer's classes, for headers that only name them (pointers,
// references, declarations). Include the class's own header to use it.

namespace plat::photos {

class Asset;
class AssetCollection;
class CachingImageManager;
class ChangeApplier;
class ChangeRequest;
struct FetchOptions;
struct FetchQuery;
struct FetchResultChangeDetails;
class ImageManager;
struct ImageRequestOptions;
struct ImageTargetSize;
class LibraryChange;
class LibraryFolderScanner;
class LibraryManifest;
class LibraryModel;
class MemoryPasteboardBackend;
struct ObjectChangeDetails;
class Pasteboard;
class PasteboardBackend;
class PhotoLibrary;
class PhotoLibraryChangeObserver;

}  // namespace plat::photos
