#pragma once

#include <string>

class oZFontPickerViewController;

class oZFontPickerDelegate {
 public:
  virtual ~oZFontPickerDelegate() = default;
  // A row was chosen; the picker stays open until its owner removes it.
  virtual void fontPickedFontName(oZFontPickerViewController& picker, const std::string& fontName) = 0;
  // Floating form: the user touched outside the card.
  virtual void fontPickerClosed(oZFontPickerViewController& picker) = 0;
};
