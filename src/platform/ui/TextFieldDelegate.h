#pragma once

#include <string>

#include "platform/ui/TextEditingBuffer.h"

namespace plat::ui {

class TextField;

// Every method is optional; the defaults allow everything.
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
  virtual void textFieldDidBeginEditing(TextField&) {}
  virtual bool textFieldShouldEndEditing(TextField&) { return true; }
  virtual void textFieldDidEndEditing(TextField&) {}
  // Asked before each edit; false refuses it.
  virtual bool textFieldShouldChangeCharactersInRangeReplacementString(TextField&, TextRange,
                                                                       const std::string&) {
    return true;
  }
  // Return was pressed; the answer is not used beyond the delegate's own action.
  virtual bool textFieldShouldReturn(TextField&) { return true; }
};

}  // namespace plat::ui
