#pragma once

// What the camera layer hands its users: positions, the authorisation
// state of a position, and frames of BGRA bytes whose rows may be padded
// (bytesPerRow ≥ width × 4; the padding is not picture).

#include <cstdint>
#include <memory>
#include <vector>

namespace plat::media {

enum class CameraPosition { Back = 1, Front = 2 };

// NotDetermined is never answered on the desktop, where nobody is asked;
// it stays for callers written for systems that ask.
enum class CameraAuthorization { NotDetermined, Restricted, Denied, Authorized };

struct CameraFrame {
  int width = 0;
  int height = 0;
  int bytesPerRow = 0;
  std::shared_ptr<const std::vector<uint8_t>> bytes;  // B, G, R, A per pixel

  bool valid() const {
    return width > 0 && height > 0 && bytesPerRow >= width * 4 && bytes &&
           bytes->size() >= size_t(bytesPerRow) * size_t(height);
  }
  const uint8_t* pixel(int x, int y) const {
    return bytes->data() + size_t(y) * size_t(bytesPerRow) + size_t(x) * 4;
  }
};

// Told on the main queue. Video frames that arrive while an earlier one
// still waits for the main queue replace it (late frames are dropped).
class CameraDelegate {
 public:
  virtual ~CameraDelegate() = default;
  virtual void cameraFrame(const CameraFrame& frame) = 0;
  virtual void cameraStill(const CameraFrame& still) = 0;
};

}  // namespace plat::media
