#pragma once

// The one entry point of CPU alpha matting: the alpha of an RGBA image holds a
// rough mask read as a trimap (0 background, 255 foreground, anything else
// unknown); the wrapper blurs it, runs shared sampling or global sampling and
// writes the matte back into the same alpha. The colour bytes never change.
//
// What it promises: true when the alpha now holds the matte; on any failure
// (empty image, a solver error, the matrix library's exceptions, which never
// leave it) false with a log line, and the alpha is left as it was.
// What it leaves to callers: one image per call; the call runs on the
// caller's thread.

#include <cstdint>
#include <optional>

class oZImage;

class oZMattWrapper {
 public:
  // algo 1 runs global sampling, any other value shared sampling.
  static bool runMattingOnMaskedImageAfterBlurUsingAlgo(oZImage& image, int blur, int algo);
  // Blur 1 or more stack-blurs the alpha first; the blurred alpha itself is
  // the trimap, so a graded band is unknown.
  static bool runMattingOnMaskedImageSharedBlur(oZImage& image, int blur);
  // After the blur every level but 0 and 255 becomes unknown (128). `seed`
  // repeats a run's random draws; without it they are seeded from the clock.
  static bool runMattingOnMaskedImageGlobalBlur(oZImage& image, int blur,
                                                std::optional<uint64_t> seed = std::nullopt);
};
