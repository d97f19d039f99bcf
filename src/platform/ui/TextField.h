#pragma once

// One line of editable text. A tap makes it first responder (the keyboard
// shows); typed text replaces the selection, the editing keys move the
// caret, grow the selection or delete, Ctrl+A selects all and Return asks
// the delegate. Every edit is offered to the delegate first and then sends
// an editing-changed event; edits made in code send nothing.

#include <memory>
#include <string>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Control.h"
#include "platform/ui/TextEditingBuffer.h"
#include "platform/ui/TextFieldDelegate.h"

namespace plat::ui {

enum class TextBorderStyle { None, Line, RoundedRect };

class TextField : public Control {
 public:
  std::string text() const { return buffer_.text(); }
  void setText(const std::string& text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string placeholder);
  const graphics::Font& font() const { return font_; }
  void setFont(const graphics::Font& font);
  graphics::Color textColor() const { return textColor_; }
  void setTextColor(const graphics::Color& color);
  graphics::TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(graphics::TextAlignment alignment);
  TextBorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(TextBorderStyle style);
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool secure);

  std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TextFieldDelegate>& delegate) { delegate_ = delegate; }

  bool isEditing() const { return isFirstResponder(); }
  TextRange selectedRange() const { return buffer_.selectedRange(); }
  void setSelectedRange(TextRange range);
  void selectAll();

  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool canResignFirstResponder() const override;
  bool pressKey(const KeyPress& key) override;
  void insertText(const std::string& text) override;

  std::string accessibilityLabel() const override;
  bool drawsContent() const override { return true; }
  void draw(graphics::GraphicsContext& context) override;

 protected:
  explicit TextField(Rect frame = {});

  void endTrackingWithTouch(const Touch* touch, const Event* event) override;
  void didBecomeFirstResponder() override;
  void didResignFirstResponder() override;
  void layoutSubviews() override { setNeedsDisplay(); }

 private:
  void offerEdit(const TextEditingBuffer::Edit& edit);
  std::string shownText() const;

  TextEditingBuffer buffer_;
  std::string placeholder_;
  graphics::Font font_;
  graphics::Color textColor_ = graphics::Color::black();
  graphics::TextAlignment alignment_ = graphics::TextAlignment::Natural;
  TextBorderStyle borderStyle_ = TextBorderStyle::None;
  bool secure_ = false;
  std::weak_ptr<TextFieldDelegate> delegate_;
};

}  // namespace plat::ui
