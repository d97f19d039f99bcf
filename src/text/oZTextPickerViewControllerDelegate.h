#pragma once

class oZTextPickerViewControllerDelegate {
 public:
  virtual ~oZTextPickerViewControllerDelegate() = default;
  // The dialog was accepted with a change, which is in the store now.
  virtual void textPickerTextModified() = 0;
  // The dialog went away (after every accept or cancel).
  virtual void textPickerClosed() = 0;
};
