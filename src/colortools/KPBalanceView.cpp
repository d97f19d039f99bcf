/*
 * Hands the base view the nine store keys, in the order of KPBalanceFilter::kKeys, and the store's
 * balance reset.
 */
#include "colortools/KPBalanceView.h"

#include "features/oZFeatureSettingsStore.h"

KPBalanceView::KPBalanceView(plat::Rect frame)
    : KPColorToolView(frame,
                      {"balanceSRed", "balanceSGreen", "balanceSBlue", "balanceMRed", "balanceMGreen",
                       "balanceMBlue", "balanceHRed", "balanceHGreen", "balanceHBlue"},
                      true, &oZFeatureSettingsStore::resetBalance) {}
