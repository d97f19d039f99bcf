/*
 * Gives the base view no value keys, only the store's mixer reset.
 */
#include "colortools/KPChannelMixerView.h"

#include "features/oZFeatureSettingsStore.h"

KPChannelMixerView::KPChannelMixerView(plat::Rect frame)
    : KPColorToolView(frame, {}, false, &oZFeatureSettingsStore::resetChannelMixer) {}
