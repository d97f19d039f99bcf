#pragma once

// What waits on the Kova main screen for the photo library's answer.

#include <cstdint>

enum class KPPhotoPermissionReason : uint8_t { none = 0, loadSession = 1, addPhoto = 2, savePhoto = 3 };
