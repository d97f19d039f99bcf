/*
 * Records a copy of a rectangle between two textures that stays on the GPU. The formats and both
 * rectangles are checked before the command buffer is touched, and the GL call goes in as custom
 * work that names the destination as its output.
 */
#include "platform/gpu/TextureRegionCopy.h"

#include "platform/foundation/Log.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/GlCommon.h"
#include "platform/gpu/Texture.h"

namespace plat::gpu {

namespace {

bool inside(const Texture& texture, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  // Comparing x first keeps the subtraction from wrapping below zero, and no sum is formed that
  // could overflow. In a texture 100 wide, x = 90 with width 20 fails because 20 > 10.
  return x <= texture.width() && y <= texture.height() && width <= texture.width() - x &&
         height <= texture.height() - y;
}

}  // namespace

bool encodeTextureRegionCopy(CommandBuffer& commandBuffer, const std::shared_ptr<Texture>& source,
                             const Region& region, const std::shared_ptr<Texture>& destination,
                             uint32_t destinationX, uint32_t destinationY) {
  if (!source || !destination || source->pixelFormat() != destination->pixelFormat()) {
    logError("A texture region copy needs two textures of one pixel format");
    return false;
  }
  if (!inside(*source, region.x, region.y, region.width, region.height) ||
      !inside(*destination, destinationX, destinationY, region.width, region.height)) {
    logError("The texture region copy of {} x {} from ({}, {}) to ({}, {}) leaves a texture", region.width,
             region.height, region.x, region.y, destinationX, destinationY);
    return false;
  }
  // An empty region counts as success, but only after its position has passed the checks.
  if (region.width == 0 || region.height == 0) return true;
  commandBuffer.useTexture(source);
  commandBuffer.encodeCustom(
      [source, region, destination, destinationX, destinationY] {
        // Level 0 and a single layer on both sides. The closure holds both textures by shared
        // pointer, so they outlive the caller's references.
        glCopyImageSubData(source->glName(), GL_TEXTURE_2D, 0, GLint(region.x), GLint(region.y), 0,
                           destination->glName(), GL_TEXTURE_2D, 0, GLint(destinationX), GLint(destinationY),
                           0, GLsizei(region.width), GLsizei(region.height), 1);
      },
      {destination});
  return true;
}

}  // namespace plat::gpu
