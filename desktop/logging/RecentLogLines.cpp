/*
 * Collects the newest lines across the log files of a folder. File names are filtered and sorted
 * newest first, then each file is read whole, converted to UTF-8 and split, until enough lines are
 * gathered. The surplus is cut from the old end.
 */
#include "desktop/logging/RecentLogLines.h"

#include <QByteArray>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tavlin {

namespace {

bool IsLogFileName(const std::string& name) {
    // The length of 11 is the 7 of the prefix plus the 4 of the extension, so the two can't
    // overlap in a short name.
    return name.size() >= 11 && name.compare(0, 7, "tavlin-") == 0 && name.compare(name.size() - 4, 4, ".log") == 0;
}

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::system_error(errno, std::generic_category(), "Couldn't read the log file " + path.string());
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw std::system_error(errno, std::generic_category(), "Couldn't read the log file " + path.string());
    }
    return bytes;
}

// UTF-8 unless a byte-order mark names another encoding.
std::string AsUtf8(std::string bytes) {
    // This wraps the bytes without copying, so they must stay alive and unchanged while data is in
    // use.
    const QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const auto encoding = QStringConverter::encodingForData(data);
    if (!encoding || *encoding == QStringConverter::Utf8) {
        if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            bytes.erase(0, 3);
        }
        return bytes;
    }
    QStringDecoder decoder(*encoding);
    const QString text = decoder.decode(data);
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A final newline adds no empty line: "a\r\nb\n" gives "a" and "b". Empty text gives no lines.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) {
            end = text.size();
        }
        std::size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') {
            --stop;
        }
        lines.emplace_back(text, start, stop - start);
        start = end + 1;
    }
    return lines;
}

}  // namespace

std::vector<std::string> RecentLogLines(const std::filesystem::path& logsDir, std::size_t count) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With the error code, a missing folder yields an empty range instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(logsDir, error)) {
        if (entry.is_regular_file(error) && IsLogFileName(entry.path().filename().string())) {
            files.push_back(entry.path());
        }
    }
    // Ordinal order of the names is their age; newest first.
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.filename().string() > b.filename().string(); });

    std::deque<std::string> result;
    for (const auto& file : files) {
        if (result.size() >= count) {
            break;
        }
        auto lines = SplitLines(AsUtf8(ReadWhole(file)));
        // Each further file is older than those already read, so its lines go in front.
        result.insert(result.begin(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    }
    // With a count of 5, a newest file of 3 lines and an older one of 4, there are 7 lines and the
    // oldest 2 are skipped.
    const std::size_t skip = result.size() > count ? result.size() - count : 0;
    return std::vector<std::string>(std::make_move_iterator(result.begin() + static_cast<std::ptrdiff_t>(skip)),
                                    std::make_move_iterator(result.end()));
}

}  // namespace tavlin
