#include "io/KPPhotoBrowserViewController.h"

void KPPhotoBrowserViewController::updatePasteboard() {}

void KPPhotoBrowserViewController::updateMaskLibrary() {}
