#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace tavlin {

// The last `count` lines of the log files in the folder, oldest first. Files are read newest first
// and reading stops at the first older file that is no longer needed. Reading never locks the
// files, so the logger keeps appending meanwhile. A file that cannot be read throws
// std::system_error; no folder or no log file gives an empty list.
std::vector<std::string> RecentLogLines(const std::filesystem::path& logsDir, std::size_t count);

}  // namespace tavlin
