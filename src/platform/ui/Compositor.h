#pragma once

// Composites a view tree on the GPU: each view's background, rounded shape,
// content and border are drawn as quads under the view's full (projective)
// transform; views with alpha below one, clipping, a mask, a shadow, a
// transition or perspective are first drawn into a texture of their own and
// then put down as one. Content comes from the views' cairo backing stores
// (uploaded only when redrawn) or, for views that show a GPU texture, from
// that texture directly. Frosted views show the blurred backdrop
// ViewRenderer describes, drawn and blurred (edges repeated) on the GPU. The result matches ViewRenderer's
// CPU drawing up to edge antialiasing.
//
// Each pass keeps what it drew last frame wherever this frame would draw
// the same: its draws are compared with the last frame's, and only the
// cells of pixels that a changed draw, a redrawn backing store, the changed
// part of a texture view's texture or a pass drawn again below reach are
// drawn again (a frosted backdrop nothing changed under is not drawn at
// all; one that changed in part is drawn and blurred again, but put down
// again only as far as its blur spreads the change). Every frame is byte
// for byte the one drawing everything gives.
//
// Main thread only (it reads the view tree).

#include <memory>

#include "platform/gpu/Forward.h"
#include "platform/graphics/Image.h"

namespace plat::ui {

class View;

class Compositor {
 public:
  // Null (and a log line) without a usable GPU.
  static std::unique_ptr<Compositor> create();
  ~Compositor();
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;

  // Lays out `root` and composites it (without its own placement) at
  // `scale` into an RGBA8 texture of premultiplied pixels, row 0 at the top,
  // and commits the work. The texture is the compositor's and is drawn into
  // again by the next call. Null for an empty root.
  std::shared_ptr<gpu::Texture> render(View& root, double scale);
  // The same, waited for and read back.
  graphics::Image renderImage(View& root, double scale);
  // Whether the GPU has yet to finish the last frame render() committed. A
  // window that draws a new frame only once the last one is done keeps no
  // more than one frame queued however slow the GPU is, so work that other
  // threads queue behind it (an export, a read-back) waits one frame at most.
  bool frameInFlight() const;
  // How many pixels of the texture the last render() drew again: each frame
  // draws only where what it draws can differ from the frame before, and
  // keeps the rest of that frame.
  uint64_t redrawnPixels() const;

  const std::shared_ptr<gpu::Device>& device() const;

 private:
  struct Impl;
  explicit Compositor(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat::ui
