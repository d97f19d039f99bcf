#pragma once

// The image file layer's classes, for headers that only name them (pointers,
// references, declarations). Include the class's own header to use it.

namespace plat::imageio {

struct EmbeddedMetadata;
struct ExifTagRule;
class HeifCodec;
class ImageDestination;
struct ImageHeader;
class ImageResizer;
class ImageSource;
struct IptcTagRule;
class JpegEncoder;
class MetadataCodec;
class RasterCodec;

}  // namespace plat::imageio
