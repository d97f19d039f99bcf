#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/IndexPath.h"

namespace plat::ui {

class TableView;
class TableViewCell;

enum class TableViewCellEditingStyle { None, Delete, Insert };

// The rows of a table; the row count and the cells are required.
class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int64_t numberOfSectionsInTableView(TableView&) { return 1; }
  virtual int64_t tableViewNumberOfRowsInSection(TableView&, int64_t section) = 0;
  virtual std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, const IndexPath&) = 0;
  // Empty: no header.
  virtual std::string tableViewTitleForHeaderInSection(TableView&, int64_t) { return {}; }
  // Rows that can be edited can be swiped open to delete them.
  virtual bool tableViewCanEditRowAtIndexPath(TableView&, const IndexPath&) { return false; }
  virtual void tableViewCommitEditingStyleForRowAtIndexPath(TableView&, TableViewCellEditingStyle,
                                                            const IndexPath&) {}
};

}  // namespace plat::ui
