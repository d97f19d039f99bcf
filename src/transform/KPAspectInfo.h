#pragma once

// One entry of the crop-ratio strip: a ratio (type 0; width and height are
// its terms, both 0 for the free entry) or a pixel format (type 1; width and
// height are its size in pixels), with an optional name and icon.

#include <optional>
#include <string>

class KPAspectInfo {
 public:
  static constexpr int kTypeRatio = 0;
  static constexpr int kTypePixelFormat = 1;

  KPAspectInfo() = default;
  KPAspectInfo(double width, double height, int type = kTypeRatio, std::optional<std::string> name = {},
               std::optional<std::string> icon = {});

  int aspectType() const { return aspectType_; }
  void setAspectType(int type) { aspectType_ = type; }
  double width() const { return width_; }
  void setWidth(double width) { width_ = width; }
  double height() const { return height_; }
  void setHeight(double height) { height_ = height; }
  const std::optional<std::string>& name() const { return name_; }
  void setName(std::optional<std::string> name) { name_ = std::move(name); }
  const std::optional<std::string>& icon() const { return icon_; }
  void setIcon(std::optional<std::string> icon) { icon_ = std::move(icon); }

  bool isFree() const { return width_ == 0; }
  bool isPixelFormat() const { return aspectType_ == kTypePixelFormat; }
  // Width over height in single precision, as the crop view keeps it; 0 when free.
  float ratio() const;
  // The name in the user's language, else "w : h", else "- : -" for the free entry.
  std::string label() const;

  friend bool operator==(const KPAspectInfo&, const KPAspectInfo&) = default;

 private:
  int aspectType_ = kTypeRatio;
  double width_ = 0;
  double height_ = 0;
  std::optional<std::string> name_;
  std::optional<std::string> icon_;
};
