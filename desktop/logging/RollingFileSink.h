#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include <spdlog/sinks/base_sink.h>

namespace tavlin {

struct RollingFileOptions {
    std::filesystem::path Folder;
    // Files are Prefix + yyyyMMdd [+ "_" + nnn] + ".log".
    std::string Prefix = "tavlin-";
    std::uint64_t FileSizeLimit = 10'485'760;
    std::size_t RetainedFileCount = 7;
};

// The log file sink: one file per local day, further numbered files of a day once a file is full,
// and only the newest files kept. Several processes may append to the same files: each entry goes
// out in one unbuffered append, and the size that decides a roll is the file's size on disk, so
// every writer rolls at the same point. The date comes from each entry's own time stamp, which lets
// tests drive the calendar. A failure never reaches the code that logs; it is reported once on
// stderr and the entry is lost.
class RollingFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit RollingFileSink(RollingFileOptions options);
    ~RollingFileSink() override;
    RollingFileSink(const RollingFileSink&) = delete;
    RollingFileSink& operator=(const RollingFileSink&) = delete;

    // The file the next entry of the current day goes to; empty before the first entry.
    std::filesystem::path CurrentPath();

    // "tavlin-20260301.log" for sequence 0, "tavlin-20260301_001.log" for 1.
    static std::string FileName(const std::string& prefix, const std::string& date, int sequence);

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override {}

private:
    bool OpenNewestOfDay(const std::string& date);
    bool OpenSequence(int sequence);
    void RemoveOldFiles();
    void CloseFile();
    void ReportFailure(const std::string& what, int error);

    RollingFileOptions options_;
    int fd_ = -1;
    std::string date_;
    int sequence_ = 0;
    std::filesystem::path path_;
    bool reportedFailure_ = false;
};

}  // namespace tavlin
