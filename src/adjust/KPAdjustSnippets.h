#pragma once

// The kinds' shader functions, written in src/shaders/adjust.glsl. Each
// starts at a line "//= <function name>" and runs to the next such line; it
// carries every helper that the compositor's template lacks, under names of
// its own, so that any set of them can be pasted into one program. A line
// "//= <name> like <other>" gives <name> the text of <other>, renamed.

#include <string>

class KPAdjustSnippets {
 public:
  KPAdjustSnippets() = delete;
  // The whole text of the named function; empty (and logged) when unknown.
  // Other shader files mark shared functions the same way; `file` names one
  // by its stem ("colortools").
  static std::string definitionNamed(const std::string& name, const std::string& file = "adjust");
};
