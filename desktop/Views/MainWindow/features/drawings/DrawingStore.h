#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "api_contracts/values/Uuid.h"
#include "client_core/candles/ChartSeries.h"
#include "client_core/logging/Logger.h"
#include "desktop/chart/ChartDrawing.h"
#include "desktop/panes/PaneDrawing.h"

namespace tavlin {

class IAccountData;

// The drawings as the open account keeps them: one item of kind "drawings" per market for the candle
// chart ("Kraken::BTCUSD::Spot") and one per market and pane label for each lower pane
// ("Kraken::BTCUSD::Spot::pane::RSI 14"); the timeframe is not part of a key. A read tells the
// account it answered for, so that a later write goes to that account and that key only. Failures are
// logged, never raised.
class DrawingStore {
public:
    static constexpr const char* Kind = "drawings";

    // What a read found, and for whom: the account whose store answered and the key read.
    template <typename Drawing>
    struct Read {
        std::vector<Drawing> Drawings;
        // None when nobody was signed in or the store could not be read: nothing may be written then.
        std::optional<Uuid> Account;
        std::string Key;
    };

    DrawingStore(IAccountData& accounts, Logger log);

    static std::string DrawingsKey(const ChartMarket& market);
    static std::string PaneDrawingsKey(const ChartMarket& market, const QString& paneLabel);

    // Nothing stored, blank or unreadable text reads as no drawings; every drawing read is made drawable.
    Read<ChartDrawing> ReadChart(const std::string& key);
    Read<PaneDrawing> ReadPane(const std::string& key);
    // Writes the whole list for the account and key of a read, only while that account is the open one;
    // true when it was written.
    bool WriteChart(const std::optional<Uuid>& account, const std::string& key,
                    const std::vector<ChartDrawing>& drawings);
    bool WritePane(const std::optional<Uuid>& account, const std::string& key,
                   const std::vector<PaneDrawing>& drawings);

    // A stored look that could not be drawn as written: a colour that is not "#" with six or eight
    // hexadecimal digits becomes none (the accent), a line style outside 0 to 2 Solid, a thickness that
    // is not finite in (0, 10] 1.6.
    static DrawingLook DrawableLook(DrawingLook look);

private:
    std::optional<std::string> Get(const std::string& key, std::optional<Uuid>& account);
    bool Put(const std::optional<Uuid>& account, const std::string& key, const std::string& payload);

    IAccountData& accounts_;
    Logger log_;
};

}  // namespace tavlin
