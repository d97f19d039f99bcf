#pragma once

// Private to the keyed archiver and unarchiver: the names of the standard
// keyed-archive layout.

namespace plat::keyedarchive {

inline constexpr const char* kArchiverKey = "$archiver";
inline constexpr const char* kArchiverName = "NSKeyedArchiver";
inline constexpr const char* kVersionKey = "$version";
inline constexpr unsigned kVersion = 100000;
inline constexpr const char* kTopKey = "$top";
inline constexpr const char* kObjectsKey = "$objects";
inline constexpr const char* kNull = "$null";
inline constexpr const char* kClass = "$class";
inline constexpr const char* kClassName = "$classname";
inline constexpr const char* kClasses = "$classes";
inline constexpr const char* kObjects = "NS.objects";
inline constexpr const char* kKeys = "NS.keys";
inline constexpr const char* kTime = "NS.time";

// Objects and values nested deeper than this are refused.
inline constexpr int kMaxDepth = 256;

}  // namespace plat::keyedarchive
