/*
 * Turns a class name into a new painter: the digits after the prefix become a number, which picks
 * a creator from a table built at compile time with one entry per figure class.
 */
#include "shapes/KPVectorShapeRegistry.h"

#include <array>
#include <string>
#include <utility>

#include "shapes/KPVectorShape.h"

namespace {

using Factory = std::shared_ptr<KPVectorPainter> (*)();

template <size_t... I>
constexpr std::array<Factory, sizeof...(I)> factories(std::index_sequence<I...>) {
  return {
      +[]() -> std::shared_ptr<KPVectorPainter> { return std::make_shared<KPVectorShape<int(I) + 1>>(); }...};
}

constexpr auto kFactories = factories(std::make_index_sequence<KPStockFigure::kCount>{});
constexpr std::string_view kPrefix = "KPVectorShape";

}  // namespace

std::shared_ptr<KPVectorPainter> KPVectorShapeRegistry::makeFigureNamed(std::string_view name) {
  if (!name.starts_with(kPrefix)) return nullptr;
  const std::string_view digits = name.substr(kPrefix.size());
  // Digits only, no leading zero: one name per class.
  if (digits.empty() || digits.size() > 2 || digits[0] == '0') return nullptr;
  int number = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return nullptr;
    // "54" gives 5, then 5 * 10 + 4 = 54, which picks slot 53 below. The two-digit limit above
    // keeps this sum from overflowing.
    number = number * 10 + (digit - '0');
  }
  if (number < 1 || number > KPStockFigure::kCount) return nullptr;
  return kFactories[size_t(number - 1)]();
}
