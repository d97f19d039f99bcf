#pragma once

// Told by an edit section that it asks to be closed.

class KPEditSection;

class KPEditSectionDelegate {
 public:
  virtual ~KPEditSectionDelegate() = default;
  virtual void sectionFinished(KPEditSection& section) = 0;
};
