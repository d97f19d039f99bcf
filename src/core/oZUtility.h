#pragma once

// Small self-contained jobs for the whole program: fitting a size under a
// largest side, plane geometry on view points (y grows downwards; angles in
// radians, single precision where the computations say so), tinting images,
// alpha measurements of CPU and GPU images, screen captures, identifiers, the
// custom font list, and the photo library: the cloud test, loading a photo as
// an upright, size-limited, cropped layer image, and saving encoded images
// (optionally into a named album, made on first use).
//
// The geometry and size functions are pure and safe on any thread; the
// screen captures and the text image belong to the main thread. The
// photo-library calls answer once, asynchronously, on a photo-library queue
// (never necessarily the main queue); callers move interface work to the
// main queue themselves.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/oZAddTextData.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/photos/Forward.h"
#include "platform/ui/Forward.h"

class KPMetalImage;
class oZImage;

class oZUtility {
 public:
  using AssetPtr = std::shared_ptr<const plat::photos::Asset>;
  using AlbumPtr = std::shared_ptr<const plat::photos::AssetCollection>;
  // success, and the library's error text (empty when none).
  using SaveCompletion = std::function<void(bool success, const std::string& error)>;

  // The saver's own format codes.
  enum SaveFormat { kSaveFormatJPEG = 0, kSaveFormatPNG = 1, kSaveFormatHEIC = 2 };
  // Loaded photos smaller than this on their longer side are enlarged to it.
  static constexpr int kMinimumLoadedSide = 2048;

  // Sizes and geometry.
  // Never enlarges; the longer side (the height when square) becomes maxDim.
  static plat::Size getMaxSizeForMaxDimArbitrarySize(int maxDim, plat::Size size);
  static float distanceOfPointFromPoint(plat::Point p, plat::Point q);
  // Signed: the sign tells the side of the line; for axis-parallel lines it
  // does not depend on the order of the end points.
  static float distanceOfPointFromLinePoint1Point2(plat::Point p, plat::Point a, plat::Point b);
  static double distanceOfPointFromLineSegmentAB(plat::Point p, plat::Point a, plat::Point b);
  // Angle of V->P1 minus angle of V->P2, each measured from the downward y
  // axis towards +x; not normalised.
  static float angleOfVertexFromPointAndPoint(plat::Point vertex, plat::Point p1, plat::Point p2);
  // Acute angle of C->P against the horizontal; quadrant 0..3 counter-
  // clockwise from upper right, left unchanged when no quadrant applies.
  static float angleOfPointFromPointQuadrant(plat::Point p, plat::Point c, int& quadrant);
  // Clockwise on screen for positive angles.
  static plat::Point rotatePointWithMidPointWithAngle(plat::Point p, plat::Point mid, float angle);
  static plat::Point scalePointFromPointWithScale(plat::Point p, plat::Point c, float scale);
  // True when the perpendicular foot of P lies strictly between A and B and P
  // is within `threshold` of the segment; the foot goes to `intersection`
  // (written only then).
  static bool isPointNearLineP1AndP2ThresholdIntersectingPoint(plat::Point p, plat::Point a, plat::Point b,
                                                               float threshold, plat::Point* intersection);
  // Unit steps from A towards B along the longer axis; A included, B not.
  static std::vector<plat::Point> getLineFromPointToPoint(plat::Point a, plat::Point b);
  // Corners in top-left, top-right, bottom-left, bottom-right order.
  static bool isPolygonConvexY1X2Y2X3Y3X4Y4(double x1, double y1, double x2, double y2, double x3, double y3,
                                            double x4, double y4);

  // Images.
  // The text at the largest font size whose longer side stays below maxDim,
  // drawn as a label whose longer side is exactly maxDim (scale 1). Reads
  // text, fontName, textColor, backgroundColor, shadowColor, shadowOffset
  // and alignment. Empty for empty text or a maxDim below 1.
  static plat::graphics::Image createImageFromTextWithMaxDim(const oZAddTextData& description, int maxDim);
  // The same for a text of several lines, with letter and line spacing
  // from spaceX and spaceY: an extra advance of maxDim x (spaceX - 0.5) / 20
  // after each character and, between n > 1 lines, a gap of
  // maxDim / n x ((spaceY - 0.3) x 0.5 + 0.1).
  static plat::graphics::Image createImageFromMultilineTextWithMaxDim(const oZAddTextData& description,
                                                                      int maxDim);
  static plat::graphics::Image imageWithColor(const plat::graphics::Color& color);
  // Every pixel's hue becomes the colour's; saturation, lightness and alpha stay.
  static std::shared_ptr<oZImage> tintImageWithColorRedGreenBlue(const plat::graphics::Image& image,
                                                                 float red, float green, float blue);
  // The named resource image's shape filled with the colour; empty when the
  // resource is missing.
  // The named resource image: vector artwork ("name.svg", at its own size
  // and the main screen's scale), else "name.png" or a file of that whole
  // name; nothing when it is missing or unreadable.
  static std::optional<plat::graphics::Image> imageNamed(const std::string& name);
  static plat::graphics::Image imageNamedImageWithColor(const std::string& name,
                                                        const plat::graphics::Color& color);
  // Alpha measurements of read-back pixels.
  static bool imageHasMask(oZImage& pixels);
  static bool imageHasOpaque(const oZImage& pixels);
  // Bounds of the pixels whose alpha is not 0, in 0..1 of the image (the
  // whole image when none is). An axis one pixel long answers 0 and 1.
  static plat::Rect getCropRectForMaskedImage(const oZImage& pixels);
  // The same of a GPU image, measured on a scaled copy of at most
  // kAlphaMeasurementMaxDim on its longer side that is read back; GPU work
  // committed before is waited for. A null or empty image has no pixels
  // (no mask, nothing opaque, the whole image as crop).
  static constexpr int kAlphaMeasurementMaxDim = 1024;
  static bool imageHasMask(const std::shared_ptr<KPMetalImage>& image);
  static bool imageHasOpaque(const std::shared_ptr<KPMetalImage>& image);
  static plat::Rect getCropRectForMaskedImage(const std::shared_ptr<KPMetalImage>& image);

  // The shared button background: the resource "buttonUp", resizable with
  // 2-point caps; made once.
  static plat::graphics::Image getDefaultButtonImage();
  // The common look of the editor's buttons. Main thread only.
  static void applyThemeToButton(plat::ui::Button& button);

  // The controller whose view is on top of the key window; null without a
  // key window or controller. Main thread only.
  static std::shared_ptr<plat::ui::ViewController> topMostController();
  // Screen captures, main thread only; empty (and a log line) when there is
  // no key window or nothing to draw.
  // The key window drawn opaque (black where nothing covers it) at its
  // screen's scale.
  static plat::graphics::Image captureScreen();
  // The top-most controller's view with its subviews, keeping transparency,
  // at the screen's scale.
  static plat::graphics::Image captureScreen2();
  // The region `rect` (in that view's coordinates) of captureScreen2's image.
  static plat::graphics::Image captureScreen2Rect(const plat::Rect& rect);

  // Links to other programs, main thread only. The YouTube app gets the link
  // when it takes the "youtube" form of it, the browser otherwise; a string
  // that is not a link opens nothing.
  static void openYouTubeURL(const std::string& link);
  // A web or store page opened with the desktop's programs. When no program
  // takes the link (the opener logs why) the toast says that it needs a
  // network, and the answer is false.
  static bool openWebLink(const std::string& link);
  static constexpr const char* kNeedsNetworkMessage = "This link needs a network connection";
  // Whether the sibling video app takes its "vorandelv://app" link.
  static bool isVorandelVInstalled();

  // Process.
  static std::string getUUID();
  static const std::vector<std::string>& getCustomFonts();
  // Platform image orientation (0 up, 1 down, 2 left, 3 right, 4..7 the
  // mirrored ones) to the EXIF value.
  static int CGImagePropertyOrientationForUIImageOrientation(int orientation);

  // Photo library.
  // True when the photo is not on this machine (only a cloud copy exists).
  static void isImageInCloudAsyncCompletion(const AssetPtr& asset,
                                            std::function<void(bool inCloudOnly)> completion);
  // The photo upright, limited to the GPU and import sides, cropped by the
  // normalised rectangle, and enlarged to 2048 on its longer side when
  // smaller. Nothing when the photo cannot be delivered or decoded.
  static void loadImageFromAssetAsyncCropRectCompletion(
      const AssetPtr& asset, plat::Rect cropRect,
      std::function<void(std::optional<plat::graphics::Image>)> completion);
  // Re-encodes the data as `format` (with the metadata for JPEG and HEIC) in a
  // temporary file of the data folder and adds it to the library, into the
  // album when one is named. The temporary file is gone before the
  // completion runs.
  static void saveImageDataFormatWithMetadataAlbumNameCompletionHandler(
      std::vector<uint8_t> data, int format, const plat::Value& metadata,
      const std::optional<std::string>& albumName, SaveCompletion completion);
  // Encodes the pixels once as `format` at `quality` (0..1; the metadata
  // with JPEG and HEIC) and adds the file as above: the library gets exactly
  // that encoding. Fails when this machine cannot write the format.
  static void saveImageFormatQualityWithMetadataAlbumNameCompletionHandler(
      std::shared_ptr<const plat::graphics::Image> image, int format, double quality,
      const plat::Value& metadata, const std::optional<std::string>& albumName, SaveCompletion completion);
  static void insertURLIntoAlbumNamedCompletionHandler(const std::filesystem::path& file,
                                                       const std::string& albumName,
                                                       SaveCompletion completion);
  // Without an album the photo goes into the library alone.
  static void insertURLIntoAssetCollectionCompletionHandler(const std::filesystem::path& file,
                                                            const AlbumPtr& album, SaveCompletion completion);
  // The first regular album of exactly that title.
  static AlbumPtr fetchAssetCollectionWithAlbumName(const std::string& albumName);
};
