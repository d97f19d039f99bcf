#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace plat::imageio {

enum class ImageFormat { Jpeg, Png, Webp, Heic };

// Uniform type identifiers name formats in the app's dictionaries and lists.
inline constexpr std::string_view kTypeJpeg = "public.jpeg";
inline constexpr std::string_view kTypePng = "public.png";
inline constexpr std::string_view kTypeWebp = "org.webmproject.webp";
inline constexpr std::string_view kTypeHeic = "public.heic";

std::string_view typeIdentifier(ImageFormat format);
std::optional<ImageFormat> formatFromTypeIdentifier(std::string_view type);
// "jpg", "png", "webp", "HEIC" (the form the photo library files use).
std::string_view fileExtension(ImageFormat format);
// Looks at the leading bytes only; empty when they are no format we read.
std::optional<ImageFormat> sniffFormat(std::span<const uint8_t> data);

}  // namespace plat::imageio
