#pragma once

// What the pattern and gradient chooser hands to its host.

namespace plat::graphics {
class Image;
}

class KPPatternBrowserDelegate {
 public:
  virtual ~KPPatternBrowserDelegate() = default;
  virtual void patternImageSelected(const plat::graphics::Image& image) = 0;
  virtual void patternPatternSelectorCancelled() = 0;
};
