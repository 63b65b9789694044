#pragma once

#include <QObject>
#include <string>
#include <vector>

#include "client_core/account/AppNotice.h"
#include "client_core/storage/ILocalStorageService.h"

namespace tavlin {

// The posted notices, newest first, at most one per group, and the ids the user has seen, kept in
// the device settings. Used from one thread.
class NoticeBoard : public QObject {
    Q_OBJECT

public:
    static constexpr const char* SeenKey = "notices_seen";
    static constexpr std::size_t SeenLimit = 50;

    explicit NoticeBoard(ILocalStorageService& settings);

    const std::vector<AppNotice>& Notices() const { return notices_; }
    int NewCount() const;
    void Set(const AppNotice& notice);
    void Clear(const std::string& group);
    void MarkAllSeen();

signals:
    void Changed();

private:
    std::vector<std::string> SeenIds() const;

    ILocalStorageService& settings_;
    std::vector<AppNotice> notices_;
};

}  // namespace tavlin
