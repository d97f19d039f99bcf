#pragma once

// Folder sizes as the storage screens count them.

#include <cstdint>
#include <filesystem>
#include <system_error>

// Sum of the size attribute of every entry below `folder` at any depth:
// files their length, folders and links the size the file system gives
// them (links are not followed). A missing path or one that is no folder
// gives 0. An entry whose attributes cannot be read adds 0 and leaves its
// error in `error`.
uint64_t sizeForFolderAtPath(const std::filesystem::path& folder, std::error_code& error);
