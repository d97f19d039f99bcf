#pragma once

// The ways mask packages leave the program: 0 a copy into the Documents
// folder, 1 a mail, 2 the share sheet. An exporter is made per export and
// held by its caller until the delegate has heard the outcome, which comes
// exactly once (completed, cancelled or failed). Main thread only.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "maskscreens/oZMaskExporterDelagate.h"

class oZMaskExporter : public std::enable_shared_from_this<oZMaskExporter> {
 public:
  static constexpr int kDocumentsExporter = 0;
  static constexpr int kEmailExporter = 1;
  static constexpr int kGenericExporter = 2;

  virtual ~oZMaskExporter() = default;

  // Null for an index other than the three above.
  static std::shared_ptr<oZMaskExporter> getExporter(int index);
  // "Vorandel (X)" as the running edition names itself.
  static std::string editionText(std::string text);

  virtual std::string getExportActionName() const;
  // Starts the export; false when it could not start (the delegate has then
  // been told, unless nothing was done at all). The base does nothing.
  virtual bool exportMasks(const std::vector<std::filesystem::path>& packages);

  std::shared_ptr<oZMaskExporterDelagate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<oZMaskExporterDelagate>& delegate) { delegate_ = delegate; }

 protected:
  oZMaskExporter() = default;
  void reportCompleted() const;
  void reportCancelled() const;
  void reportFailed(const std::string& message) const;

 private:
  std::weak_ptr<oZMaskExporterDelagate> delegate_;
};
