#pragma once

// What an export of mask packages ends with; exactly one call per export,
// on the main thread.

#include <string>

class oZMaskExporterDelagate {
 public:
  virtual ~oZMaskExporterDelagate() = default;
  virtual void maskExportCompleted() = 0;
  virtual void maskExportCancelled() = 0;
  virtual void maskExportFailed(const std::string& message) = 0;
};
