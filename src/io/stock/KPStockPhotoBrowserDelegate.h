/*
 * Lets a stock photo browser's owner, held weakly, hear of cancelling.
 */
#pragma once

class KPStockPhotoBrowserDelegate {
 public:
  virtual ~KPStockPhotoBrowserDelegate() = default;
  virtual void stockPhotoCancelled() = 0;
};
