/*
 * Turns a flat constant table into a list of versions, each with its notes. A row that names a
 * version opens a new group, and a row without one joins the group above it, so the order of the
 * table is the order on the screen.
 */
#include "screens/KPWhatsNewReleaseNotes.h"

#include "platform/foundation/Localization.h"

namespace {

struct Note {
  const char* version;  // null: a further note of the version above
  const char* text;
  // Resource name of the clip without its extension; null when the note has none.
  const char* video;
};

// The first row must name a version, because a further note is added to the last group and there
// would be none yet. New releases go on top, since the sheet highlights the first group.
constexpr Note kNotes[] = {
    {"3.5.4", "Fixed a bug that created white halo around the mask.", nullptr},
    {"3.5.3",
     "You can now increase the supported resolution upto 6000 pixels. Enable it under the settings. (iPhone "
     "8 and "
     "above, iPad Pro and above)",
     nullptr},
    {nullptr, "Snap indicators in transform section.", nullptr},
    {nullptr, "Snapping is now supported for text.", nullptr},
    {"3.5.2", "Fixed a bug that resulted in freezing of the app.", nullptr},
    {nullptr, "Fixed a bug that resulted partial loading of the photos in photo albums.", nullptr},
    {"3.5.1", "Critical bug fix from the last update.", nullptr},
    {"3.5.0", "Major improvements in \"Auto Mask\" accuracy.", "changeSetAutoMask"},
    {"3.4.0", "Added a new effect \"Long Shadow\".", "changeSetLongShadow"},
    {nullptr, "Added a new effect \"Radial Shadow.\"", "changeSetRadialShadow"},
    {nullptr, "Bug fixes and performance improvements.", nullptr},
    {"3.3.2", "Integration with our brand new app, \"Vorandel V\".", nullptr},
    {"3.3.1", "Fixed a bug from the last update.", nullptr},
    {"3.3.0",
     "New effect \"Mask Contour\". You can now create contours or color gradients around the masked region "
     "with "
     "great flexibility.",
     "changeSetMaskContour"},
    {nullptr,
     "New effect \"Inner Glow\". Create inner glow or contours inside the unmasked region, again with lot of "
     "flexibility.",
     "changeSetInnerGlow"},
    {nullptr,
     "New effect \"Electric Spark\". Create electric spark effect around a masked object to make your photo "
     "stand "
     "out.",
     "changeSetElectricEdge"},
    {"3.2.4", "Masking of an adjustment layer was not getting honored. That bug has been fixed now.",
     nullptr},
    {"3.2.3", "Improved stability.", nullptr},
};

}  // namespace

std::vector<KPWhatsNewVersionNode> whatsNewReleaseNotes() {
  std::vector<KPWhatsNewVersionNode> versions;
  for (const Note& note : kNotes) {
    if (note.version) versions.push_back({note.version, {}});
    KPWhatsNewItemNode item;
    // The English text is the lookup key, so rewording a note here also needs its translations
    // keyed anew.
    item.description = L(note.text);
    if (note.video) item.video = note.video;
    // The "3.5.3" row and the two null rows after it thus become one version with three items.
    versions.back().items.push_back(std::move(item));
  }
  return versions;
}
