/*
 * Reads and writes lists of drawings as JSON text in the open account's item store. A read fetches
 * the text, notes which account answered, parses it and corrects looks that cannot be drawn; a
 * write serialises the whole list and stores it if that same account is still open. The account
 * returned by a read is thus the permission for the later write, and callers must pass it back
 * with the key. Exceptions from parsing, serialising and the store calls end here in the log.
 */
#include "desktop/Views/MainWindow/features/drawings/DrawingStore.h"

#include <cmath>
#include <exception>
#include <memory>

#include "client_core/account/IAccountData.h"
#include "core/enums/EnumInfo.h"
#include "desktop/Views/MainWindow/features/chart/ChartPrefs.h"
#include "desktop/records/DesktopJsonContext.h"

namespace tavlin {

namespace {

// Empty text counts as blank too, since the search then finds no character at all.
bool Blank(const std::optional<std::string>& text) {
    return !text || text->find_first_not_of(" \t\r\n") == std::string::npos;
}

// A parse that yields no list gives an empty one. The look is corrected on reading, so the
// surfaces get drawable values whatever the text held.
template <typename Drawing>
std::vector<Drawing> Drawable(std::optional<std::vector<Drawing>> parsed) {
    std::vector<Drawing> drawings = parsed ? std::move(*parsed) : std::vector<Drawing>{};
    for (Drawing& drawing : drawings) drawing = drawing.WithLook(DrawingStore::DrawableLook(drawing.Look()));
    return drawings;
}

}  // namespace

DrawingStore::DrawingStore(IAccountData& accounts, Logger log) : accounts_(accounts), log_(std::move(log)) {}

std::string DrawingStore::DrawingsKey(const ChartMarket& market) {
    return EnumToString(market.Exchange) + "::" + market.Symbol + "::" + EnumToString(market.Market);
}

std::string DrawingStore::PaneDrawingsKey(const ChartMarket& market, const QString& paneLabel) {
    return DrawingsKey(market) + "::pane::" + paneLabel.toStdString();
}

DrawingLook DrawingStore::DrawableLook(DrawingLook look) {
    if (look.ColorHex && !ChartPrefs::IsDrawColor(look.ColorHex->toStdString())) look.ColorHex.reset();
    // Compared as a number because a stored value may match none of the named styles: 7 becomes
    // Solid, while 2 stays.
    const auto style = static_cast<std::int32_t>(look.LineStyle);
    if (style < 0 || style > 2) look.LineStyle = DrawLineStyle::Solid;
    // The finite test is needed for NaN, which would pass both comparisons after it.
    if (!std::isfinite(look.Thickness) || look.Thickness <= 0 || look.Thickness > ChartPrefs::MaximumThickness) {
        look.Thickness = ChartPrefs::DefaultThickness;
    }
    return look;
}

std::optional<std::string> DrawingStore::Get(const std::string& key, std::optional<Uuid>& account) {
    // Cleared first, so that each early exit leaves the caller without an account and therefore
    // without the right to write.
    account.reset();
    if (!accounts_.HasAccount()) return std::nullopt;
    // Taken before the read, so that it names the account whose store answered.
    const std::optional<Uuid> open = accounts_.AccountId();
    try {
        const std::shared_ptr<IAccountItemStore> store = accounts_.Store();
        std::optional<std::string> payload = store->Get(Kind, key);
        account = open;
        return payload;
    } catch (const std::exception& error) {
        // Left without an account: what is shown now is not what the account has stored.
        log_.Warning(error, "Drawings: could not read {Key}", key);
        return std::nullopt;
    }
}

bool DrawingStore::Put(const std::optional<Uuid>& account, const std::string& key, const std::string& payload) {
    // Refuses a list that was read for one account after another has been opened, which would
    // otherwise mix the two accounts' drawings.
    if (!account || !accounts_.HasAccount() || accounts_.AccountId() != account) return false;
    try {
        const std::shared_ptr<IAccountItemStore> store = accounts_.Store();
        store->Put(Kind, key, payload, 0);
    } catch (const std::exception& error) {
        log_.Warning(error, "Drawings: could not store {Key}", key);
        return false;
    }
    return true;
}

DrawingStore::Read<ChartDrawing> DrawingStore::ReadChart(const std::string& key) {
    Read<ChartDrawing> read;
    read.Key = key;
    const std::optional<std::string> payload = Get(key, read.Account);
    // The account is already set at this point, so a market with nothing stored can still be
    // written to later.
    if (Blank(payload)) return read;
    try {
        read.Drawings = Drawable(DesktopJsonContext::Default().ListChartDrawing.Deserialize(*payload));
    } catch (const std::exception& error) {
        // Unreadable text is no drawings; the next change replaces it.
        log_.Debug(error, "Drawings: {Key} is unreadable", key);
    }
    return read;
}

DrawingStore::Read<PaneDrawing> DrawingStore::ReadPane(const std::string& key) {
    Read<PaneDrawing> read;
    read.Key = key;
    const std::optional<std::string> payload = Get(key, read.Account);
    if (Blank(payload)) return read;
    try {
        read.Drawings = Drawable(DesktopJsonContext::Default().ListPaneDrawing.Deserialize(*payload));
    } catch (const std::exception& error) {
        log_.Debug(error, "Drawings: {Key} is unreadable", key);
    }
    return read;
}

bool DrawingStore::WriteChart(const std::optional<Uuid>& account, const std::string& key,
                              const std::vector<ChartDrawing>& drawings) {
    std::string payload;
    try {
        // Serialised before the store is touched, so a failure here leaves the stored item as it
        // was.
        payload = DesktopJsonContext::Default().ListChartDrawing.Serialize(drawings);
    } catch (const std::exception& error) {
        log_.Warning(error, "Drawings: could not write {Key}", key);
        return false;
    }
    return Put(account, key, payload);
}

bool DrawingStore::WritePane(const std::optional<Uuid>& account, const std::string& key,
                             const std::vector<PaneDrawing>& drawings) {
    std::string payload;
    try {
        payload = DesktopJsonContext::Default().ListPaneDrawing.Serialize(drawings);
    } catch (const std::exception& error) {
        log_.Warning(error, "Drawings: could not write {Key}", key);
        return false;
    }
    return Put(account, key, payload);
}

}  // namespace tavlin
