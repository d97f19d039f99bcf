/*
 * Draws a percentage ring and limits how often it repaints. A new percentage is stored at once but
 * compared with the last one that asked for a redraw. Starting and stopping both zero the two
 * values, so each run counts from 0, and draw paints whatever is stored at that moment.
 */
#include "uikit/KPProgressWheel.h"

#include <algorithm>

#include "core/oZSettings.h"
#include "fmt/format.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/TextLayout.h"

using plat::Point;
using plat::graphics::Color;
using plat::graphics::GraphicsContext;
using plat::graphics::Path;

void KPProgressWheel::setPercent(float percent) {
  percent_ = percent;
  // Small steps add up because lastPercent_ stays put here: after 10, the values 10.4 and 10.9 are
  // skipped and 11 redraws. A falling value gives a negative difference and also returns.
  if (percent_ - lastPercent_ < 1) return;
  lastPercent_ = percent_;
  setNeedsDisplay();
}

void KPProgressWheel::restart(bool running) {
  running_ = running;
  percent_ = 0;
  lastPercent_ = 0;
  setNeedsDisplay();
}

void KPProgressWheel::start() {
  restart(true);
}

void KPProgressWheel::stop() {
  restart(false);
}

void KPProgressWheel::draw(GraphicsContext& context) {
  if (!running_) return;
  GraphicsContext::StateSaver saver(context);
  const auto b = bounds();
  const Point centre{b.midX(), b.midY()};
  // The ring is stroked 8 wide around r and so reaches r + 4, the radius of the disc; the 5 leaves
  // one point free at the edge.
  const double r = std::min(b.width(), b.height()) / 2 - 5;

  context.setFillColor(Color::black(0.4));
  context.fillEllipseInRect({centre.x - r - 4, centre.y - r - 4, 2 * (r + 4), 2 * (r + 4)});

  context.setLineWidth(kRingWidth);
  Path track;
  track.addArc(centre, r, startAngle_, endAngle_, true);
  context.setStrokeColor(Color::black(0.5));
  context.stroke(track);

  Path progress;
  // The two angles lie a full turn apart, so 25 percent sweeps a quarter turn.
  progress.addArc(centre, r, startAngle_, startAngle_ + (endAngle_ - startAngle_) * double(percent_) / 100,
                  true);
  context.setStrokeColor(oZSettings::getSettings().getSchemeColorPrimary());
  context.stroke(progress);

  plat::graphics::TextAttributes attributes;
  attributes.font = plat::graphics::Font::namedOrSystem("Verdana-Bold", 10);
  attributes.foregroundColor = Color::white();
  plat::graphics::AttributedString text(fmt::format("{:2.0f}%", percent_), attributes);
  plat::graphics::ParagraphStyle style;
  style.alignment = plat::graphics::TextAlignment::Center;
  text.setParagraphStyle(style);
  const auto size = plat::graphics::TextLayout::measure(text);
  plat::graphics::TextLayout::drawAtPoint(text, context,
                                          {centre.x - size.width / 2, centre.y - size.height / 2});
}
