#pragma once

// The addresses the about screen and the rating prompts send the user to:
// store pages, web pages, social profiles and the support mail. They belong
// to the build, one per edition where the editions differ, and are kept here
// only.

namespace KPAboutLinks {

inline constexpr const char* kSupportMailAddress = "support@vorandel.app";

inline constexpr const char* kReviewPageMain = "https://vorandel.app/store/vorandel-x/review";
inline constexpr const char* kReviewPageKova = "https://vorandel.app/store/quenlor/review";
inline constexpr const char* kReviewPageClassic = "https://vorandel.app/store/vorandel/review";

inline constexpr const char* kPrivacyPageMain = "https://vorandel.app/privacy";
inline constexpr const char* kPrivacyPageKova = "https://quenlor.app/privacy";
inline constexpr const char* kTermsOfUsePageMain = "https://vorandel.app/terms";
inline constexpr const char* kTermsOfUsePageKova = "https://quenlor.app/terms";

inline constexpr const char* kInstagramAppMain = "instagram://user?username=vorandelx";
inline constexpr const char* kInstagramAppKova = "instagram://user?username=quenlor";
inline constexpr const char* kInstagramWebMain = "https://www.instagram.com/vorandelx/";
inline constexpr const char* kInstagramWebKova = "https://www.instagram.com/quenlor/";
inline constexpr const char* kFacebookAppMain = "fb://profile/100000000000001";
inline constexpr const char* kFacebookAppKova = "fb://profile/100000000000002";
inline constexpr const char* kFacebookWebMain = "https://www.facebook.com/vorandelx";
inline constexpr const char* kFacebookWebKova = "https://www.facebook.com/quenlor";

inline constexpr const char* kVideoAppStorePage = "https://vorandel.app/store/vorandel-v";

// Tutorial videos: the list's base address, each entry's path after it.
inline constexpr const char* kTutorialVideoBase = "https://www.youtube.com/watch?v=";
inline constexpr const char* kTutorialQueryBase = "https://tutorials.vorandel.app/query";

}  // namespace KPAboutLinks
