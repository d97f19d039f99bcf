#pragma once

// Base of the colour tools' passes: one fragment function over the layer,
// confined to the eraser selection (bound by the base pass at the tool's
// selection index), with the tool's uniform block at fragment buffer 1.
//
// What it promises:
// - The block is allocated once, zeroed, with the length the tool names,
//   and rewritten in place by bindBlock on every render; bytes a tool does
//   not write stay zero.
// - paramOrStore reads a value as every colour tool does: the number under
//   the key in the last dictionary handed to the pass, else the store's
//   parameter of the same name (a bool as 0 or 1).
// What it leaves to subclasses: the fragment function, the block's layout
// and its filling, their own textures, and flags that differ from the
// common ones below.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "gpu/KPFilterProjector.h"

class KPColorToolFilter : public KPFilterProjector {
 public:
  bool shouldDoubleTapZoom() const override { return true; }
  bool hasEraser() const override { return true; }
  bool handleSelection() const override { return true; }

  float paramOrStore(std::string_view key) const;
  // The dictionary's number under `key`, when the last dictionary holds one.
  std::optional<float> paramValue(std::string_view key) const;
  // The store's parameter `key` as a float; 0 and a log line when unknown.
  static float storeValue(std::string_view key);

  size_t blockLength() const { return mBlockLength; }
  // The bytes last written into the block (empty before the first render).
  std::vector<uint8_t> blockBytes() const;

 protected:
  KPColorToolFilter(size_t blockLength, std::shared_ptr<KPMetalContext> context);
  void initUniformBuffers() override;
  // Copies `length` bytes (which must equal the block's length) into the
  // block and binds it at fragment buffer 1.
  void bindBlock(plat::gpu::RenderCommandEncoder& encoder, const void* bytes, size_t length);

 private:
  size_t mBlockLength;
  std::shared_ptr<plat::gpu::Buffer> mFSUniforms;
};
