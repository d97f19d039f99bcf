#pragma once

class KPLayoutSubviewNotifierView;

// Told after each layout pass of the view.
class KPLayoutSubviewNotifierDelegate {
 public:
  virtual ~KPLayoutSubviewNotifierDelegate() = default;
  virtual void layoutSubviews(KPLayoutSubviewNotifierView& view) = 0;
};
