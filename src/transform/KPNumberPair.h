#pragma once

// Two numbers travelling together: a ratio (width part, height part) or a
// width and height in pixels.

struct KPNumberPair {
  double a = 0;
  double b = 0;

  static KPNumberPair pairWithAB(double a, double b) { return {a, b}; }
  friend bool operator==(const KPNumberPair&, const KPNumberPair&) = default;
};
