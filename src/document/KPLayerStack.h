#pragma once

// The document: the layers (index 0 at the bottom), the index of the current
// layer and the canvas size in pixels (the base size; 0 means not yet
// known). Changes never write files: callers write the changed layers and
// then the stack ("layerStack", a keyed archive of the layers, and
// "stackInfo", the base size as a property list). The stack also writes the
// project JSON and builds a document from one.
//
// Used on the main (render) thread, except the overlay image and its
// placement, which the compositor reads while the selection brush sets them:
// those two are guarded by a lock.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/KPLayerPlacements.h"
#include "document/oZBlendInfo.h"
#include "platform/foundation/Semaphore.h"
#include "platform/foundation/Value.h"
#include "platform/gpu/Forward.h"
#include "platform/graphics/Geometry.h"

class KPLayer;
class KPMetalImage;
class KPShadowMaker;
class KPShadowParams;

class KPLayerStack : public KPLayerPlacements {
 public:
  static constexpr const char* kStackFileName = "layerStack";
  static constexpr const char* kStackInfoFileName = "stackInfo";
  // Where a "layerStack" that does not decode is kept ("layerStack.damaged",
  // then "-1", "-2", ...), out of reach of the next save, until the session
  // is deleted.
  static constexpr const char* kDamagedStackFileName = "layerStack.damaged";
  static constexpr const char* kArchivedLayerClassName = "oZLayer";
  static constexpr const char* kProjectFileName = "KPProject.json";
  static constexpr const char* kHistoryFileName = "historyFile";
  static constexpr const char* kProjectName = "Vorandel X Project";
  // Layers rebuilt from a project JSON are flat colours at most this long.
  static constexpr int kJSONLayerMaxSide = 1024;
  // Canvas sides above this are refused when read from outside.
  static constexpr int64_t kMaxBaseSide = 16384;
  // A project JSON with more layer objects keeps only the first ones.
  static constexpr size_t kMaxJSONLayers = 256;
  // Longest side of a cast-shadow image, whatever the canvas size.
  static constexpr int kMaxShadowSide = 1024;

  // --- queries
  int numberOfLayers() const override { return static_cast<int>(mLayers.size()); }
  std::shared_ptr<KPLayer> layerAtIndex(int index) const;
  std::shared_ptr<KPLayer> getCurrentLayer() const { return layerAtIndex(currentLayerIndex_); }
  int indexForLayer(const std::shared_ptr<KPLayer>& layer) const;
  int layerIndexForLayerID(int32_t layerID) const;
  std::shared_ptr<KPLayer> layerForLayerID(int32_t layerID) const;
  // An unknown side is first taken from the bottom layer's image (rounded).
  plat::Size baseSize();
  // Whole pixels: the fractions are dropped (812.7 becomes 812).
  void updateBaseSize(plat::Size size);
  int64_t baseWidth() const { return baseWidth_; }
  int64_t baseHeight() const { return baseHeight_; }
  int32_t currentLayerIndex() const { return currentLayerIndex_; }
  void setCurrentLayerIndex(int32_t index) { currentLayerIndex_ = index; }

  // --- changes
  // The new layer's index; a null layer is ignored and gives 0.
  int addLayer(std::shared_ptr<KPLayer> layer);
  // index + 1; a null layer or an index above the count inserts nothing and gives 0.
  int insertLayerAtIndex(std::shared_ptr<KPLayer> layer, int index);
  // The copy's index (i + 1), or -1 when there is no layer at i. The copy
  // keeps pixels, placement and adjustment parameters, with a new layerID.
  int duplicateLayer(int index);
  // Merges the layer at index (top) into the one below it: both are replaced
  // at index - 1 by one new layer of the canvas size that looks as the pair
  // did (new layerID, identity placement, the bottom layer's shadow
  // parameters; text, shapes, filters and adjustments are not carried). The
  // top layer's visible cast shadow is merged in. The current index follows
  // its layer, or the new one when it was one of the pair. Null, and nothing
  // changed, without layers at index and index - 1, before the canvas size is
  // known, or when the GPU cannot make the images.
  std::shared_ptr<KPLayer> mergeDownLayer(int index);
  // An index outside the stack is a caller out of step with the document:
  // reported as a broken invariant, and nothing changes.
  void removeLayer(int index);
  void removeCurrentLayer() { removeLayer(currentLayerIndex_); }
  void moveLayerFromTo(int from, int to);

  // --- placements (false, and `info` untouched, without a layer at index
  // or before the base size is known; setting one at an index outside the
  // stack is reported as a broken invariant)
  bool getAspectFitBlendInfoForLayer(oZBlendInfo& info, int index);
  bool getCenterFitBlendInfoForLayer(oZBlendInfo& info, int index);
  oZBlendInfo blendInfoOfLayerAtIndex(int index) const override;
  void setBlendInfoOfLayerAtIndex(const oZBlendInfo& info, int index) override;

  // --- overlay image of the selection brush
  std::shared_ptr<KPMetalImage> dummyLayer() const;
  void setDummyLayer(std::shared_ptr<KPMetalImage> image);
  oZBlendInfo dummyLayerBlendInfo() const;
  void setDummyLayerBlendInfo(const oZBlendInfo& info);

  // --- cast shadows
  // Renders the layer's shadow image (the canvas fitted to kMaxShadowSide),
  // reusing the texture of its current one when the size is unchanged. A
  // layer without shadow parameters loses its shadow image. Without a
  // command buffer the stack takes its own (one such render in flight) and
  // commits it without waiting; a given one is only encoded on.
  void updateShadowImageForLayerCommandBuffer(const std::shared_ptr<KPLayer>& layer,
                                              const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  // The same after dropping the shadow maker, so that the silhouette is taken
  // again from the layer's pixels.
  void recreateShadowImageForLayerCommandBuffer(
      const std::shared_ptr<KPLayer>& layer, const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  std::shared_ptr<KPShadowMaker> shadowMaker() const;
  // Gives the layer new shadow parameters (or none) while no shadow render
  // runs: a render on another thread sees either the old object or the new
  // one, never a half-made edit. Editors change a copy and swap it in here.
  void setShadowParamsOfLayer(const std::shared_ptr<KPLayer>& layer, std::shared_ptr<KPShadowParams> params);
  // Renders a missing shadow image, or one whose layer moved or changed its
  // pixels, on the given command buffer (its own when null), and clears both
  // marks. Whether the layer has an enabled shadow with an image to draw.
  bool refreshShadowImageForLayer(const std::shared_ptr<KPLayer>& layer,
                                  const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer = nullptr);

  // --- flattening with the stack's own passes (KPLayerStackPasses.cpp)
  // The visible layers and their shadows at the canvas size fitted into
  // `longestSide` (never enlarged), over opaque black or the checkerboard;
  // the GPU work is finished when it returns. Null for an empty stack, an
  // unknown canvas size or a side below 1.
  std::shared_ptr<KPMetalImage> getFlattenImageOfSizeIsBlackBackground(int longestSide,
                                                                       bool isBlackBackground);

  // --- files in the session folder
  // True only when both "layerStack" and "stackInfo" were written; an empty
  // stack writes nothing.
  bool serialize();
  // The same files, and the layers' attribute files, in another folder given
  // explicitly (a project being packed); true only when all were written.
  bool serializeToFolder(const std::filesystem::path& folder) const;
  // "layerStack" and "stackInfo" as they are, to the paths given (an empty
  // stack included); whether both were written.
  bool writeStackFiles(const std::filesystem::path& stackPath, const std::filesystem::path& infoPath) const;
  // Every layer's attribute file (see KPLayer::serializeAttributes).
  void serializeLayerAttributes() const;
  // True when at least one layer was read. The layers' images are not
  // loaded. The session's layer ID counter is raised above every layerID
  // read and every one the session folder's layer files are named after,
  // so that new layers never take the files of existing or deleted ones.
  // Version files left hidden by a crash are renamed back, and an undo or
  // redo a crash cut short is completed or dropped, first.
  bool deserialize();
  // Whether the last deserialize found a "layerStack" it could not read (a
  // missing one is a new session's, not damage). Such a file is moved aside
  // (kDamagedStackFileName) before anything can write over it.
  bool stackFileWasDamaged() const { return stackFileWasDamaged_; }
  // The layers stored in another session's folder, given explicitly, with
  // no change to this process's state (counters, session folder). Empty
  // when the folder has no "layerStack"; nothing when the file is there but
  // does not decode, or holds anything but layers.
  static std::optional<std::vector<std::shared_ptr<KPLayer>>> readLayersInFolder(
      const std::filesystem::path& folder);
  // Deletes every "layerImage..." and "layerMask..." file and "layerStack".
  void cleanup();

  // --- flattening (KPLayerStackFlatten.cpp)
  // The document as saved: every visible layer merged at the canvas size, no
  // checkerboard, finished on the GPU. Null for an empty stack or an unknown
  // canvas size.
  std::shared_ptr<KPMetalImage> getFlattenImage();

  // --- project JSON
  plat::Value jsonValue() const;
  std::optional<std::string> jsonData() const;
  std::optional<std::string> jsonString() const { return jsonData(); }
  // Builds the stack from "KPProject.json" in the session folder and writes
  // the session's files (layers, stack, counters, an empty history, the
  // mark) beside it; see the .cpp for what is refused. False, and the project
  // file kept, when nothing usable was built or a file was not written.
  bool deserializeFromJSON();
  // The same for a session folder given explicitly (one being installed).
  bool deserializeFromJSONInFolder(const std::filesystem::path& folder);

 private:
  // Reports an index outside the stack as a broken invariant of `where`.
  bool holdsIndex(int index, std::string_view where) const;
  static std::shared_ptr<KPMetalImage> unfilteredImageOf(KPLayer& layer);
  bool appendLayerFromJSON(const plat::Value& data);
  bool writeSessionBuiltFromJSON(const std::filesystem::path& folder) const;
  static void rescaleShapesOfJSONLayer(KPLayer& layer, plat::Size storedSize);
  static void drawItemsOfJSONLayer(KPLayer& layer);
  void raiseLayerIDCounterAboveLayers() const;
  std::shared_ptr<KPMetalImage> shadowTargetForLayer(const KPLayer& layer, plat::Size size) const;
  // The shadow of updateShadowImageForLayerCommandBuffer encoded on `buffer`;
  // shadowMutex_ held.
  void castShadowLocked(const std::shared_ptr<KPLayer>& layer,
                        const std::shared_ptr<plat::gpu::CommandBuffer>& buffer);
  // 16 by 16 opaque white: the mask that lets everything through.
  std::shared_ptr<KPMetalImage> dummyMaskTarget();
  std::shared_ptr<KPMetalImage> mergedImageOfLayers(const KPLayer& bottom,
                                                    const std::shared_ptr<KPLayer>& top);

  std::vector<std::shared_ptr<KPLayer>> mLayers;
  // The maker is not thread-safe and the shadow editor renders from a
  // background queue: every use of it holds shadowMutex_.
  mutable std::mutex shadowMutex_;
  std::shared_ptr<KPShadowMaker> mShadowMaker;
  std::shared_ptr<KPMetalImage> mDummyMaskTarget;
  std::shared_ptr<plat::Semaphore> inFlightSemaphore = std::make_shared<plat::Semaphore>(1);
  int32_t currentLayerIndex_ = 0;
  int64_t baseWidth_ = 0;
  int64_t baseHeight_ = 0;
  bool stackFileWasDamaged_ = false;
  mutable std::mutex overlayMutex_;
  std::shared_ptr<KPMetalImage> dummyLayer_;
  oZBlendInfo dummyLayerBlendInfo_;
};
