#pragma once

// The selection brush's parameters, one instance held by the editor state
// for the whole run and never saved: each launch starts from the defaults.
// Every property may be read and written from any thread.

#include <atomic>

class KPSelectionSettings {
 public:
  KPSelectionSettings();

  // Diameter in screen points.
  float paintBrushSize() const { return size_.load(); }
  void setPaintBrushSize(float value) { size_.store(value); }
  // Edge softness, 0 to 1.
  float paintBrushSmoothness() const { return smoothness_.load(); }
  void setPaintBrushSmoothness(float value) { smoothness_.store(value); }
  float paintBrushPressure() const { return pressure_.load(); }
  void setPaintBrushPressure(float value) { pressure_.store(value); }
  // 0 or 1.
  float paintBrushIsSoft() const { return isSoft_.load(); }
  void setPaintBrushIsSoft(float value) { isSoft_.store(value); }
  // Points added to the size for the on-canvas circle that marks the brush.
  float paintBrushExtraSize() const { return extraSize_.load(); }
  void setPaintBrushExtraSize(float value) { extraSize_.store(value); }

 private:
  std::atomic<float> size_;
  std::atomic<float> smoothness_;
  std::atomic<float> pressure_;
  std::atomic<float> isSoft_;
  std::atomic<float> extraSize_;
};
