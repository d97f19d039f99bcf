#pragma once

// The filter pass that draws the current layer through a textured vertex
// grid whose positions the warp tool moves. The grid comes in the parameter
// dictionary ("vertices", float x, y pairs of one serpentine triangle strip;
// "verticesCount", the number of floats); the pass owns the matching texture
// coordinates of a coarse and a fine grid, fixed by the first dictionary that
// carries a grid. Positions live in the unit-quad space of the projected run
// ((2u - 1, 2v - 1) for texture coordinate (u, v), v down) and are placed on
// the target with the layer's transform matrix. Without a grid the layer is
// drawn undeformed on the unit quad.

#include <memory>
#include <vector>

#include "gpu/KPFilterProjector.h"

class KPMeshFilter : public KPFilterProjector {
 public:
  static constexpr const char* kVerticesKey = "vertices";
  static constexpr const char* kVerticesCountKey = "verticesCount";
  static constexpr const char* kUseHighResolutionKey = "useHighResolution";
  static constexpr const char* kHighResSizeXKey = "highResSizeX";
  static constexpr const char* kHighResSizeYKey = "highResSizeY";
  static constexpr const char* kLowResSizeXKey = "lowResSizeX";
  static constexpr const char* kLowResSizeYKey = "lowResSizeY";
  static constexpr const char* kParamIDKey = "paramID";

  explicit KPMeshFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  // Texture coordinates of a grid of `columns` x `rows` cells as one
  // serpentine strip: per row two vertices per column line, even rows left to
  // right, odd rows right to left.
  static std::vector<float> gridTextureCoordinates(int columns, int rows);
  // Floats of one grid's strip: rows x (columns + 1) x 4.
  static size_t gridFloatCount(int columns, int rows);
  // The same drawing with fewer vertices: within each row, the column lines
  // inside a run of cells that one affine map places (cells at rest, or moved
  // as a whole) and whose top and bottom edges are exactly level are left
  // out, so the run is drawn as one quad and still meets the rows above and
  // below without a crack. `positions`
  // and `coordinates` hold gridFloatCount floats; the kept vertices are
  // written to `outPositions` and `outCoordinates` (each as large) and their
  // number returned.
  static int compactGridStrip(const float* positions, const float* coordinates, int columns, int rows,
                              float* outPositions, float* outCoordinates);

  // The compacted strip in two parts, for a run that places the layer texel
  // for texel. `rest`: the runs whose four corners lie exactly at rest (each
  // point where its texture coordinate puts it), joined across rows into
  // rectangles; there each pixel reads its own texel, so an unfiltered read
  // gives the filtered read's bytes for less work. `bent`: every other run
  // of the compacted strip, each triangle with the same vertices in the same
  // order and at the same strip parity, the parts joined by degenerate
  // triangles. A run at rest that a bent run may fold over stays in `bent`,
  // so that overlapping triangles still draw in the strip's order. Both
  // parts are triangle strips of x, y pairs.
  struct StripAtRest {
    std::vector<float> restPositions, restCoordinates;
    std::vector<float> bentPositions, bentCoordinates;
  };
  static StripAtRest splitGridStripAtRest(const float* positions, const float* coordinates, int columns,
                                          int rows);

  double getFilterFPS() const override { return mFilterFPS_; }
  bool affectsAlpha() const override { return true; }
  bool shouldDoubleTapZoom() const override { return false; }
  bool supportsUndoRedo() const override { return true; }
  bool supportsMask() const override { return true; }
  bool appliesOnBaseSizeImage() const override { return true; }
  bool worksOnHalfImage() const override { return true; }
  std::string getVertexShader() const override { return "mesh_filter_vertex_shader"; }
  // A layer drawn at full opacity is copied through the grid without the
  // alpha multiply: the same bytes, and llvmpipe shades the plainer program
  // faster.
  std::string getFragmentShader() const override {
    const std::string program =
        fullOpacity_ ? "mesh_filter_copy_fragment_shader" : "mesh_filter_fragment_shader";
    return smoothCoordinates_ ? program + "_smooth" : program;
  }
  // Interpolates the texture coordinate with the division by w, as a
  // reference for the editor's programs (which leave it out).
  void setSmoothCoordinates(bool smooth) { smoothCoordinates_ = smooth; }

  int highResMeshSizeX() const { return mHighResMeshSizeX_; }
  int highResMeshSizeY() const { return mHighResMeshSizeY_; }
  int lowResMeshSizeX() const { return mLowResMeshSizeX_; }
  int lowResMeshSizeY() const { return mLowResMeshSizeY_; }
  int paramID() const { return mParamID_; }
  // The texture coordinates of the last draw (null before a grid arrived).
  const std::shared_ptr<plat::gpu::Buffer>& lowResolutionTextureCoordinates() const {
    return mLowResolutionTextureCoordinates_;
  }
  const std::shared_ptr<plat::gpu::Buffer>& highResolutionTextureCoordinates() const {
    return mHighResolutionTextureCoordinates_;
  }
  const std::shared_ptr<plat::gpu::Buffer>& lastTextureCoordinates() const { return lastTextureCoordinates_; }
  // The vertices of the last grid read, and of its compacted strip drawn
  // (both parts when the grid was split at rest).
  int lastVertexCount() const { return lastVertexCount_; }
  int lastDrawnVertexCount() const { return lastDrawnVertexCount_; }
  // The vertices of the last run's part at rest, read unfiltered (0 when the
  // run drew one strip).
  int lastRestVertexCount() const { return lastRestVertexCount_; }
  // The draws the last run's bent part took (1 unless it was handed to the
  // rasteriser in pieces).
  int lastPieceCount() const { return lastPieceCount_; }

  // A run drawing the grid split at rest draws its bent part in pieces of
  // about this many vertices (a multiple of 32, at least 32).
  static constexpr int kVerticesPerPiece = 65536;
  void setVerticesPerPiece(int vertices) { verticesPerPiece_ = vertices; }

  // How a complete grid is drawn. Only the default is used in the editor;
  // the others are the references it is measured and checked against.
  enum class GridDrawing {
    WholeStrip,      // every vertex of the strip as it came
    CompactedStrip,  // the compacted strip, read filtered
    SplitAtRest,     // the compacted strip, its part at rest read unfiltered
                     // when the run places the layer texel for texel
  };
  void setGridDrawing(GridDrawing drawing) {
    gridDrawing_ = drawing;
    mGridParams_.reset();
  }

 protected:
  void initUniformBuffers() override;
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  int composeVeticesOnCommandEncodeForInput(plat::gpu::RenderCommandEncoder& encoder,
                                            const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPMeshFilter"; }
  void doRunFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
      const std::shared_ptr<KPMetalImage>& image, const oZBlendInfo& blendInfo, plat::Size baseSize,
      plat::Size viewSize, plat::Point contentOffset, float zoom, const std::shared_ptr<KPMetalImage>& target,
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) override;

 private:
  struct Grid {
    std::shared_ptr<plat::gpu::Buffer> positions;
    std::shared_ptr<plat::gpu::Buffer> textureCoordinates;
    int vertexCount = 0;
    int drawnVertexCount = 0;
    // Drawn from the compacted strip's buffers.
    bool compacted = false;
    // The grid's cells, for a compacted one.
    int columns = 0;
    int rows = 0;
    // The same grid split at rest, made on the first run that can use it.
    std::shared_ptr<plat::gpu::Buffer> restPositions, restCoordinates;
    std::shared_ptr<plat::gpu::Buffer> bentPositions, bentCoordinates;
    int restVertexCount = 0;
    int bentVertexCount = 0;
    bool split = false;
  };
  // False when the dictionary's sizes cannot make a grid.
  bool initVerticesParams(const plat::Value& params);
  void initTextureVertices();
  void initLowResTextureVertices();
  void initHighResTextureVertices();
  std::optional<Grid> gridFromParams(const plat::Value& params);
  // The grid of `params` in the buffers: written only when the dictionary or
  // the orientation differs from the last draw's.
  std::optional<Grid> gridForParams(const std::shared_ptr<const plat::Value>& params);
  // Splits the current grid at rest unless it was already.
  void splitGridAtRest(Grid& grid);
  // Whether this run draws the grid in two parts.
  bool drawsSplit(const Grid& grid, const KPFilterProjectorInput& input) const;
  int pieceVertices() const;
  // The first vertex of the last piece of a strip of `vertices`.
  int lastPieceStart(int vertices) const;

  std::shared_ptr<plat::gpu::Buffer> mVertexBuffer_;
  std::shared_ptr<plat::gpu::Buffer> mTextureBuffer_;
  std::shared_ptr<plat::gpu::Buffer> mImageVertices_;
  std::shared_ptr<plat::gpu::Buffer> mDrawnVertices_;
  std::shared_ptr<plat::gpu::Buffer> mDrawnTextureCoordinates_;
  std::shared_ptr<plat::gpu::Buffer> mLowResolutionTextureCoordinates_;
  std::shared_ptr<plat::gpu::Buffer> mHighResolutionTextureCoordinates_;
  bool mTextureInited_ = false;
  int mLowResMeshSizeX_ = 0;
  int mLowResMeshSizeY_ = 0;
  int mHighResMeshSizeX_ = 0;
  int mHighResMeshSizeY_ = 0;
  int mParamID_ = 0;
  double mFilterFPS_ = 60.0;
  std::shared_ptr<const plat::Value> mGridParams_;
  bool mGridInverted_ = false;
  std::optional<Grid> mGrid_;
  std::shared_ptr<plat::gpu::Buffer> lastTextureCoordinates_;
  int lastVertexCount_ = 0;
  int lastDrawnVertexCount_ = 0;
  int lastRestVertexCount_ = 0;
  GridDrawing gridDrawing_ = GridDrawing::SplitAtRest;
  std::shared_ptr<plat::gpu::SamplerState> filteredSampler_;
  std::shared_ptr<plat::gpu::SamplerState> unfilteredSampler_;
  // The grid of the run being encoded, when it draws in two parts.
  std::optional<Grid> splitRun_;
  // Whether the run being encoded draws the layer at full opacity.
  bool fullOpacity_ = true;
  int verticesPerPiece_ = kVerticesPerPiece;
  int lastPieceCount_ = 1;
  bool smoothCoordinates_ = false;
};
