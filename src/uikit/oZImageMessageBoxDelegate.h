#pragma once

class oZImageMessageBox;

// Told which button closed the message box: true for okay, false for cancel.
class oZImageMessageBoxDelegate {
 public:
  virtual ~oZImageMessageBoxDelegate() = default;
  virtual void imageMessageBoxOkayed(oZImageMessageBox& box, bool okayed) = 0;
};
