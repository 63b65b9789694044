/*
 * Keeps the posted notices in memory and the ids already seen as newline-separated text in the
 * settings. The seen set is read afresh for each count and each marking, so no cached copy can go
 * stale. Changed is emitted only when a call altered the notices or found unseen ids to add.
 */
#include "client_core/account/NoticeBoard.h"

#include <algorithm>

namespace tavlin {

NoticeBoard::NoticeBoard(ILocalStorageService& settings) : settings_(settings) {}

std::vector<std::string> NoticeBoard::SeenIds() const {
    std::vector<std::string> ids;
    try {
        const std::string text = settings_.Get(SeenKey, "");
        std::size_t start = 0;
        while (start <= text.size()) {
            // With no further newline, find gives npos and min turns it into the text's length.
            // For "a\nb" the parts are 0 to 1 and 2 to 3, then start is 4 and the loop ends.
            const std::size_t end = std::min(text.find('\n', start), text.size());
            if (end > start) {
                ids.push_back(text.substr(start, end - start));
            }
            start = end + 1;
        }
    } catch (const std::exception&) {
        // An unreadable seen set shows every notice as new, which is harmless.
        ids.clear();
    }
    return ids;
}

int NoticeBoard::NewCount() const {
    const auto seen = SeenIds();
    // Whole ids are compared, so "update:1.4" counts as new even when "update:1.3" was seen.
    return static_cast<int>(std::count_if(notices_.begin(), notices_.end(), [&](const AppNotice& notice) {
        return std::find(seen.begin(), seen.end(), notice.Id) == seen.end();
    }));
}

// An identical notice keeps its place and raises no signal. One that differs in any field replaces
// its group's notice and moves to the front.
void NoticeBoard::Set(const AppNotice& notice) {
    if (std::find(notices_.begin(), notices_.end(), notice) != notices_.end()) {
        return;
    }
    const std::string group = notice.Group();
    std::erase_if(notices_, [&](const AppNotice& posted) { return posted.Group() == group; });
    notices_.insert(notices_.begin(), notice);
    emit Changed();
}

void NoticeBoard::Clear(const std::string& group) {
    if (std::erase_if(notices_, [&](const AppNotice& posted) { return posted.Group() == group; }) > 0) {
        emit Changed();
    }
}

void NoticeBoard::MarkAllSeen() {
    std::vector<std::string> seen = SeenIds();
    bool added = false;
    for (const auto& notice : notices_) {
        if (std::find(seen.begin(), seen.end(), notice.Id) == seen.end()) {
            seen.push_back(notice.Id);
            added = true;
        }
    }
    if (!added) {
        return;
    }
    if (seen.size() > SeenLimit) {
        // New ids are appended, so the oldest stand first and are the ones dropped: of 53 ids the
        // first 3 go.
        seen.erase(seen.begin(), seen.end() - static_cast<std::ptrdiff_t>(SeenLimit));
    }
    std::string text;
    for (const auto& id : seen) {
        text += (text.empty() ? "" : "\n") + id;
    }
    try {
        settings_.Set(SeenKey, text);
    } catch (const std::exception&) {
        // The next MarkAllSeen writes the set again.
    }
    emit Changed();
}

}  // namespace tavlin
