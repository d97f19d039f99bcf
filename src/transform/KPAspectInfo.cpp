/*
 * Computes the ratio and caption of one crop-strip entry, in which a zero width alone means free.
 */
#include "transform/KPAspectInfo.h"

#include <cstdio>

#include "platform/foundation/Localization.h"

KPAspectInfo::KPAspectInfo(double width, double height, int type, std::optional<std::string> name,
                           std::optional<std::string> icon)
    : aspectType_(type), width_(width), height_(height), name_(std::move(name)), icon_(std::move(icon)) {}

float KPAspectInfo::ratio() const {
  return isFree() || height_ <= 0 ? 0.0f : static_cast<float>(width_ / height_);
}

std::string KPAspectInfo::label() const {
  // The name is tested first, so a named free entry shows its name instead of dashes.
  if (name_) return L(*name_);
  if (isFree()) return "- : -";
  char text[64];
  std::snprintf(text, sizeof text, "%.0f : %.0f", width_, height_);
  return text;
}
