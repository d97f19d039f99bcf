#pragma once

#include <string>

#include "platform/ui/TextEditingBuffer.h"

namespace plat::ui {

class TextView;

// Every method is optional; the defaults allow everything.
class TextViewDelegate {
 public:
  virtual ~TextViewDelegate() = default;
  virtual bool textViewShouldBeginEditing(TextView&) { return true; }
  virtual void textViewDidBeginEditing(TextView&) {}
  virtual void textViewDidEndEditing(TextView&) {}
  // Asked before each edit; false refuses it.
  virtual bool textViewShouldChangeTextInRangeReplacementText(TextView&, TextRange, const std::string&) {
    return true;
  }
  // After each edit from the keyboard (not after setText).
  virtual void textViewDidChange(TextView&) {}
};

}  // namespace plat::ui
