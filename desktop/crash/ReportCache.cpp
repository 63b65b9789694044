/*
 * Keeps envelopes as files in one folder. Store names each file by time, a counter and part of a
 * fresh id, writes it and then trims; Pending lists the files in name order, which Trim relies on
 * to drop the oldest. The folder itself is the only list, so envelopes from earlier runs are found
 * too.
 */
#include "desktop/crash/ReportCache.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "desktop/crash/Envelope.h"

namespace tavlin {

namespace {

constexpr const char* extension = ".envelope";

bool IsEnvelope(const std::filesystem::path& path) { return path.extension() == extension; }

}  // namespace

ReportCache::ReportCache(std::filesystem::path folder, std::size_t maxItems)
    : folder_(std::move(folder)), maxItems_(maxItems) {}

std::optional<std::filesystem::path> ReportCache::Store(const std::string& envelope) {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    // Names sort by the time they were written, so the oldest go first, both out and when trimming.
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    char prefix[48];
    // Zero padding makes text order match number order: counter 7 becomes 000007 and sorts before
    // 000010. The counter separates envelopes written in the same millisecond.
    std::snprintf(prefix, sizeof prefix, "%013lld-%06u-", static_cast<long long>(now.count()), counter_++ % 1000000u);
    const auto path = folder_ / (prefix + Envelope::NewId().substr(0, 8) + extension);

    // Writes go to a temporary file that commit renames into place, so a failed step leaves no
    // partial envelope under the final name.
    QSaveFile file(QString::fromStdString(path.string()));
    // Reports hold log lines and the account id: owner-only from the first byte, as the databases are.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(envelope.data(), static_cast<qint64>(envelope.size())) != static_cast<qint64>(envelope.size()) ||
        !file.commit()) {
        return std::nullopt;
    }
    Trim();
    return path;
}

std::vector<std::filesystem::path> ReportCache::Pending() const {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        if (entry.is_regular_file(error) && IsEnvelope(entry.path())) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<std::string> ReportCache::Read(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // Built with an explicit length, so a zero byte in the envelope does not cut it short.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void ReportCache::Remove(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
}

void ReportCache::Trim() const {
    const auto files = Pending();
    if (files.size() <= maxItems_) {
        return;
    }
    // 12 files with a limit of 10 removes indexes 0 and 1, the oldest. The check above keeps the
    // unsigned subtraction from wrapping.
    for (std::size_t i = 0; i < files.size() - maxItems_; ++i) {
        Remove(files[i]);
    }
}

}  // namespace tavlin
