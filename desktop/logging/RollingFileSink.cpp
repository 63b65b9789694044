/*
 * Appends formatted log entries to a file per local day, using plain POSIX descriptors. For each
 * entry sink_it_ makes sure the right day's file is open, moves to higher sequence numbers while
 * the entry doesn't fit, and then writes it. Creating a file triggers the removal of the oldest
 * ones. The open descriptor, date, sequence and path change together and are guarded by the mutex
 * of spdlog's base sink, which is held while sink_it_ runs.
 */
#include "desktop/logging/RollingFileSink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <system_error>
#include <vector>

namespace tavlin {

namespace {

std::string LocalDate(spdlog::log_clock::time_point time) {
    const std::time_t seconds = spdlog::log_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[40];  // room for any int the fields could hold
    std::snprintf(text, sizeof text, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The date and sequence of one of our file names; nothing for any other name, so that files the
// sink did not write are never deleted.
struct ParsedName {
    std::string Date;
    int Sequence = 0;
};

std::optional<ParsedName> ParseName(const std::string& prefix, const std::string& name) {
    constexpr std::string_view extension = ".log";
    // The minimum length covers prefix, eight date digits and extension, so they can't overlap and
    // the substr calls below stay in range.
    if (name.size() < prefix.size() + 8 + extension.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0) {
        return std::nullopt;
    }
    const std::string_view middle =
        std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - extension.size());
    if (!AllDigits(middle.substr(0, 8))) {
        return std::nullopt;
    }
    ParsedName parsed{std::string(middle.substr(0, 8)), 0};
    if (middle.size() == 8) {
        return parsed;
    }
    // At least one character follows the date here, so position 9 is valid, though the rest may be
    // empty. "20260301_012" gives sequence 12, while fewer than three digits or a number too large
    // for an int rejects the name.
    const std::string_view number = middle.substr(9);
    if (middle[8] != '_' || number.size() < 3 || !AllDigits(number) ||
        std::from_chars(number.data(), number.data() + number.size(), parsed.Sequence).ec != std::errc()) {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

RollingFileSink::RollingFileSink(RollingFileOptions options) : options_(std::move(options)) {}

RollingFileSink::~RollingFileSink() { CloseFile(); }

std::filesystem::path RollingFileSink::CurrentPath() {
    // The same mutex the base class holds around sink_it_, so the path is never read halfway
    // through a roll.
    std::lock_guard lock(mutex_);
    return path_;
}

std::string RollingFileSink::FileName(const std::string& prefix, const std::string& date, int sequence) {
    if (sequence == 0) {
        return prefix + date + ".log";
    }
    char number[16];
    std::snprintf(number, sizeof number, "_%03d", sequence);
    return prefix + date + number + ".log";
}

void RollingFileSink::sink_it_(const spdlog::details::log_msg& msg) {
    spdlog::memory_buf_t text;
    formatter_->format(msg, text);
    const auto length = static_cast<std::uint64_t>(text.size());

    const std::string date = LocalDate(msg.time);
    // After a failed open the descriptor stays at -1, so the next entry tries again.
    if ((fd_ < 0 || date != date_) && !OpenNewestOfDay(date)) {
        return;
    }
    // Another process may have filled the file or rolled on already; the size on disk decides.
    for (;;) {
        struct stat info {};
        if (::fstat(fd_, &info) != 0) {
            ReportFailure("can't read the size of " + path_.string(), errno);
            CloseFile();
            return;
        }
        const auto size = static_cast<std::uint64_t>(info.st_size);
        // An empty file takes an entry of any size; otherwise one longer than the limit would roll
        // forever. With a limit of 10,485,760 and 10,485,700 bytes on disk, an entry of 60 bytes
        // still fits and one of 61 rolls.
        if (size == 0 || size + length <= options_.FileSizeLimit) {
            break;
        }
        // The next file may already exist and be full too, so the loop checks its size again.
        if (!OpenSequence(sequence_ + 1)) {
            return;
        }
    }

    const char* data = text.data();
    std::size_t left = text.size();
    // A write may take only part of the data, so the rest is sent in further calls. An interrupted
    // call is repeated.
    while (left > 0) {
        const ssize_t written = ::write(fd_, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            ReportFailure("can't write to " + path_.string(), errno);
            return;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

bool RollingFileSink::OpenNewestOfDay(const std::string& date) {
    CloseFile();
    std::error_code error;
    std::filesystem::create_directories(options_.Folder, error);
    if (error) {
        ReportFailure("can't create the folder " + options_.Folder.string(), error.value());
        return false;
    }
    // Continues with the highest sequence already on disk, so a restart doesn't go back to a full
    // file. With no file for the day it stays 0, the unnumbered name.
    int newest = 0;
    for (const auto& entry : std::filesystem::directory_iterator(options_.Folder, error)) {
        const auto parsed = ParseName(options_.Prefix, entry.path().filename().string());
        if (parsed && parsed->Date == date) {
            newest = std::max(newest, parsed->Sequence);
        }
    }
    // Must be set before OpenSequence, which builds the path from it.
    date_ = date;
    return OpenSequence(newest);
}

bool RollingFileSink::OpenSequence(int sequence) {
    CloseFile();
    path_ = options_.Folder / FileName(options_.Prefix, date_, sequence);
    sequence_ = sequence;
    // Opening without O_CREAT first shows whether the file is new, because old files are removed
    // only after a creation. O_APPEND puts each write at the current end of the file, even when
    // other processes write to it.
    int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    bool created = false;
    if (fd < 0 && errno == ENOENT) {
        // Log lines carry account names and server answers: owner-only, as the databases are.
        fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        created = fd >= 0;
    }
    if (fd < 0) {
        ReportFailure("can't open " + path_.string(), errno);
        return false;
    }
    // A file left by an older build may be readable by others; best effort, another user's file keeps its mode.
    struct stat info {};
    // The mask 077 covers the group and other permission bits.
    if (::fstat(fd, &info) == 0 && (info.st_mode & 077) != 0) {
        ::fchmod(fd, 0600);
    }
    fd_ = fd;
    if (created) {
        RemoveOldFiles();
    }
    return true;
}

void RollingFileSink::RemoveOldFiles() {
    std::error_code error;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(options_.Folder, error)) {
        std::string name = entry.path().filename().string();
        if (ParseName(options_.Prefix, name) && entry.is_regular_file(error)) {
            names.push_back(std::move(name));
        }
    }
    // The new file is already in the folder and counts. With 9 matching files and 7 to keep, the
    // first 2 in name order are deleted.
    if (names.size() <= options_.RetainedFileCount) {
        return;
    }
    // Ordinal order of the names is their age.
    std::sort(names.begin(), names.end());
    const std::size_t excess = names.size() - options_.RetainedFileCount;
    for (std::size_t i = 0; i < excess; ++i) {
        std::filesystem::remove(options_.Folder / names[i], error);  // another process may have won
    }
}

void RollingFileSink::CloseFile() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Resetting to -1 makes a second call harmless and marks that no file is open.
        fd_ = -1;
    }
}

void RollingFileSink::ReportFailure(const std::string& what, int error) {
    if (reportedFailure_) {
        return;
    }
    // Never reset, so a sink prints at most one such line in its lifetime, even if writing works
    // again in between.
    reportedFailure_ = true;
    std::fprintf(stderr, "Tavlin: the log file is not being written (%s: %s); the program goes on without it.\n",
                 what.c_str(), std::strerror(error));
}

}  // namespace tavlin
