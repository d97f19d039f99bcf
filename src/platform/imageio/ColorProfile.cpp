/*
 * Opens ICC profiles with Little CMS and converts RGBA pixels into sRGB in place. Both factories
 * end in fromBytes, which opens the bytes and hands them, with the open profile, to the private
 * constructor. The constructor settles once, by running a grid of colours through a transform,
 * whether the profile amounts to sRGB. convertToSRGB uses that stored answer to return early;
 * otherwise it shares one transform between threads that work on separate bands of pixels.
 */
#include "platform/imageio/ColorProfile.h"

#include "platform/foundation/Log.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <thread>

namespace plat::imageio {

namespace {

struct ProfileClose {
  void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct TransformDelete {
  void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using ProfilePtr = std::unique_ptr<void, ProfileClose>;
using TransformPtr = std::unique_ptr<void, TransformDelete>;

constexpr size_t kRowsPerBand = 64;

// Little CMS is called twice: without a buffer it reports the size it needs, then it fills a
// buffer of that size. An empty vector means that one of the calls failed.
std::vector<uint8_t> savedBytes(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  if (!cmsSaveProfileToMem(profile, nullptr, &size) || size == 0) return {};
  std::vector<uint8_t> bytes(size);
  if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) return {};
  return bytes;
}

// Little CMS stamps a profile with the time it is made. The working space's
// profile carries a fixed date instead (and the identifier that goes with
// it), so that the same pixels always make the same file.
std::vector<uint8_t> withFixedDate(std::vector<uint8_t> bytes) {
  constexpr size_t kDateOffset = 24;
  constexpr std::array<uint8_t, 12> kFirstOf2025{0x07, 0xE9, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
  if (bytes.size() < kDateOffset + kFirstOf2025.size()) return {};
  std::copy(kFirstOf2025.begin(), kFirstOf2025.end(), bytes.begin() + kDateOffset);
  const ProfilePtr dated(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
  // The identifier is a checksum over the profile, so it is computed after the date is in place.
  // It is set in the open profile and not in `bytes`, hence the second save.
  if (!dated || !cmsMD5computeID(dated.get())) return {};
  return savedBytes(dated.get());
}

// Made on the first call and shared by all later ones, from whichever thread.
const ProfilePtr& workingSpace() {
  static const ProfilePtr profile(cmsCreate_sRGBProfile());
  return profile;
}

// Into sRGB with perceptual intent; the transform keeps no one-pixel cache,
// so threads may share it, and alpha is copied through.
TransformPtr transformIntoSRGB(cmsHPROFILE from, cmsUInt32Number format) {
  return TransformPtr(cmsCreateTransform(from, format, workingSpace().get(), format, INTENT_PERCEPTUAL,
                                         cmsFLAGS_NOCACHE | cmsFLAGS_COPY_ALPHA));
}

// A grid of colours through the conversion: sRGB itself maps each to itself.
bool mapsGridToItself(cmsHTRANSFORM transform) {
  // Six levels per channel, 51 apart, give 6 * 6 * 6 = 216 colours or 648 bytes. The comparison is
  // exact: one channel off by one makes the answer false.
  constexpr std::array<uint8_t, 6> kLevels{0, 51, 102, 153, 204, 255};
  std::vector<uint8_t> grid;
  for (uint8_t r : kLevels)
    for (uint8_t g : kLevels)
      for (uint8_t b : kLevels) grid.insert(grid.end(), {r, g, b});
  std::vector<uint8_t> converted(grid.size());
  cmsDoTransform(transform, grid.data(), converted.data(), cmsUInt32Number(grid.size() / 3));
  return converted == grid;
}

}  // namespace

// The profile inside is null in the fallback that sRGB() makes when the library fails, so the
// methods test it before use.
struct ColorProfile::Handle {
  ProfilePtr profile;
};

ColorProfile::ColorProfile(std::vector<uint8_t> bytes, std::unique_ptr<Handle> handle)
    : bytes_(std::move(bytes)), handle_(std::move(handle)) {
  // Has to wait until handle_ is set, because describesSRGB() reads it.
  isSRGB_ = describesSRGB();
}

// Defaulted here and not in the header, because unique_ptr needs the complete Handle to delete it.
ColorProfile::~ColorProfile() = default;
ColorProfile::ColorProfile(ColorProfile&&) noexcept = default;
ColorProfile& ColorProfile::operator=(ColorProfile&&) noexcept = default;

const ColorProfile& ColorProfile::sRGB() {
  static const ColorProfile profile = [] {
    auto made = fromBytes(withFixedDate(savedBytes(workingSpace().get())));
    if (!made) logError("Little CMS cannot make the sRGB profile");
    return made ? std::move(*made) : ColorProfile({}, std::make_unique<Handle>());
  }();
  return profile;
}

std::optional<ColorProfile> ColorProfile::fromBytes(std::vector<uint8_t> bytes) {
  auto handle = std::make_unique<Handle>();
  if (!bytes.empty())
    handle->profile.reset(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
  if (!handle->profile) {
    logWarning("An embedded colour profile of {} bytes cannot be read; the picture is taken as sRGB",
               bytes.size());
    return std::nullopt;
  }
  return ColorProfile(std::move(bytes), std::move(handle));
}

std::optional<ColorProfile> ColorProfile::fromPrimariesAndCurve(const Primaries& primaries,
                                                                const ToneCurve& curve) {
  const cmsCIExyY white{primaries.whiteX, primaries.whiteY, 1.0};
  const cmsCIExyYTRIPLE triple{{primaries.redX, primaries.redY, 1.0},
                               {primaries.greenX, primaries.greenY, 1.0},
                               {primaries.blueX, primaries.blueY, 1.0}};
  // Little CMS reads the parameters by position, in exactly this order for type 4.
  const cmsFloat64Number parameters[5] = {curve.gamma, curve.a, curve.b, curve.c, curve.d};
  const std::unique_ptr<cmsToneCurve, decltype(&cmsFreeToneCurve)> toneCurve(
      cmsBuildParametricToneCurve(nullptr, 4, parameters), cmsFreeToneCurve);
  cmsToneCurve* curves[3] = {toneCurve.get(), toneCurve.get(), toneCurve.get()};
  const ProfilePtr built(toneCurve ? cmsCreateRGBProfile(&white, &triple, curves) : nullptr);
  auto bytes = built ? savedBytes(built.get()) : std::vector<uint8_t>{};
  if (bytes.empty()) {
    logWarning(
        "Little CMS cannot build a profile from primaries and a tone curve; the picture is taken as sRGB");
    return std::nullopt;
  }
  return fromBytes(std::move(bytes));
}

bool ColorProfile::describesSRGB() const {
  if (!handle_->profile || cmsGetColorSpace(handle_->profile.get()) != cmsSigRgbData) return false;
  const TransformPtr transform = transformIntoSRGB(handle_->profile.get(), TYPE_RGB_8);
  return transform && mapsGridToItself(transform.get());
}

bool ColorProfile::convertToSRGB(std::span<uint8_t> rgba) const {
  if (!handle_->profile || cmsGetColorSpace(handle_->profile.get()) != cmsSigRgbData) {
    logWarning("A colour profile that is not RGB is not applied; the picture is taken as sRGB");
    return false;
  }
  if (isSRGB_) return true;
  const TransformPtr transform = transformIntoSRGB(handle_->profile.get(), TYPE_RGBA_8);
  if (!transform) {
    logWarning("Little CMS cannot convert from the embedded colour profile; the picture is taken as sRGB");
    return false;
  }
  const size_t pixels = rgba.size() / 4;
  const size_t bandPixels = kRowsPerBand * 1024;
  // Rounded up so that a rest gets a band of its own: 12,000,000 pixels at 65,536 per band make
  // 184 bands, the last with 6,912 pixels.
  const size_t bands = (pixels + bandPixels - 1) / bandPixels;
  // hardware_concurrency() may return 0, so the lower bound is 1; more threads than bands would
  // have nothing to do. With no pixels there is one thread and its loop does not run.
  const size_t threads =
      std::clamp<size_t>(std::thread::hardware_concurrency(), 1, std::max<size_t>(bands, 1));
  // Each thread takes every `threads`-th band from its own first one: with 4 threads and 184
  // bands, thread 1 takes 1, 5, 9 and so on to 181. No two threads write to the same pixels.
  const auto work = [&](size_t first) {
    for (size_t band = first; band < bands; band += threads) {
      uint8_t* start = rgba.data() + band * bandPixels * 4;
      const size_t count = std::min(bandPixels, pixels - band * bandPixels);
      cmsDoTransform(transform.get(), start, start, cmsUInt32Number(count));
    }
  };
  // A jthread joins when destroyed. Declared after the transform and `work`, the helpers are
  // joined before either goes away, and all bands are done when the caller gets its result.
  std::vector<std::jthread> helpers;
  for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work, t);
  work(0);
  return true;
}

}  // namespace plat::imageio
