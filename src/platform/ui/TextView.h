#pragma once

// Several lines of text, wrapped to the width; editable through the
// keyboard when `editable` (a tap makes it first responder, Return starts a
// new line), selectable either way.

#include <memory>
#include <string>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Font.h"
#include "platform/ui/TextEditingBuffer.h"
#include "platform/ui/TextViewDelegate.h"
#include "platform/ui/View.h"

namespace plat::ui {

class TextView : public View {
 public:
  std::string text() const { return buffer_.text(); }
  void setText(const std::string& text);
  const graphics::Font& font() const { return font_; }
  void setFont(const graphics::Font& font);
  graphics::Color textColor() const { return textColor_; }
  void setTextColor(const graphics::Color& color);
  graphics::TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(graphics::TextAlignment alignment);
  bool isEditable() const { return editable_; }
  void setEditable(bool editable);
  // The size the whole text needs within the given width (its insets
  // included); a width of 0 or less leaves the lines unwrapped.
  Size sizeThatFits(Size size) const;

  std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TextViewDelegate>& delegate) { delegate_ = delegate; }

  TextRange selectedRange() const { return buffer_.selectedRange(); }
  void setSelectedRange(TextRange range);
  void selectAll();

  bool canBecomeFirstResponder() const override { return editable_; }
  bool pressKey(const KeyPress& key) override;
  void insertText(const std::string& text) override;
  void touchesEndedWithEvent(const TouchList& touches, const Event& event) override;

  bool drawsContent() const override { return true; }
  void draw(graphics::GraphicsContext& context) override;

 protected:
  explicit TextView(Rect frame = {});

  void didBecomeFirstResponder() override;
  void didResignFirstResponder() override;
  void layoutSubviews() override { setNeedsDisplay(); }

 private:
  void offerEdit(const TextEditingBuffer::Edit& edit);
  graphics::AttributedString shownText() const;

  TextEditingBuffer buffer_;
  graphics::Font font_;
  graphics::Color textColor_ = graphics::Color::black();
  graphics::TextAlignment alignment_ = graphics::TextAlignment::Natural;
  bool editable_ = true;
  std::weak_ptr<TextViewDelegate> delegate_;
};

}  // namespace plat::ui
