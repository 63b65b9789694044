#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavlin {

// The local folder where reports wait until they are sent: every envelope is written here before
// it goes out and removed once the service has taken it, so an offline run, a hung server or a
// process that ends mid-send loses nothing. Only the newest MaxItems envelopes are kept.
class ReportCache {
public:
    ReportCache(std::filesystem::path folder, std::size_t maxItems);

    const std::filesystem::path& Folder() const { return folder_; }
    // Writes the envelope and returns its file; nothing when it could not be written.
    std::optional<std::filesystem::path> Store(const std::string& envelope);
    // The waiting envelopes, oldest first.
    std::vector<std::filesystem::path> Pending() const;
    static std::optional<std::string> Read(const std::filesystem::path& file);
    static void Remove(const std::filesystem::path& file);

private:
    void Trim() const;

    std::filesystem::path folder_;
    std::size_t maxItems_;
    std::atomic<unsigned> counter_{0};
};

}  // namespace tavlin
