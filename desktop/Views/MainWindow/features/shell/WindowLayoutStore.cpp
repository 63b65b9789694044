/*
 * Keeps the window's layout as short texts in the key-value store, each under a literal prefix
 * followed by the server's base address, with the account's id added for the last chart and the
 * loaded strategy and portfolio. Saves format a value and end in StoreKey; reads start in ReadKey,
 * which turns a failure into empty text, and then check what they got. Nothing is cached here, so
 * each read goes to the store. Several saves write values unchecked and leave it to the matching
 * read to refuse what is out of range, so a format or limit has to be changed on both sides
 * together.
 */
#include "desktop/Views/MainWindow/features/shell/WindowLayoutStore.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <exception>

#include "client_core/account/WorkspaceState.h"
#include "client_core/storage/ILocalStorageService.h"
#include "core/enums/EnumInfo.h"

namespace tavlin {

namespace {

// A stored number in invariant digits; nothing for text that is not a finite number.
std::optional<double> ParseStored(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// "0.#": at most one decimal, none when it is zero.
QString OneDecimal(double value) {
    // For example 212.34 becomes 2123 tenths and then "212.3", while 180.04 becomes "180.0" and is
    // cut to "180". QString::number writes a point, not a comma, so the result can sit in a
    // comma-separated list.
    QString text = QString::number(std::round(value * 10) / 10, 'f', 1);
    if (text.endsWith(QStringLiteral(".0"))) {
        text.chop(2);
    }
    return text;
}

QString Flag(bool collapsed) { return collapsed ? QStringLiteral("1") : QStringLiteral("0"); }

// A stored size within [minimum, LargestStoredSize]; nothing for anything else.
std::optional<double> StoredSize(const std::string& text, double minimum) {
    const std::optional<double> size = ParseStored(QString::fromStdString(text));
    // Both limits are themselves accepted. A size outside them is dropped, not clamped, so the
    // caller falls back to its own default.
    if (!size || *size < minimum || *size > WindowLayoutStore::LargestStoredSize) {
        return std::nullopt;
    }
    return size;
}

// Halves round away from zero, so 312.5 is stored as "313". The value must be finite, as lround
// has no defined result otherwise.
std::string WholeNumber(double value) { return std::to_string(std::lround(value)); }

// The member of the enum named exactly so (case included).
template <class TEnum>
std::optional<TEnum> MemberNamed(const QString& name) {
    for (const auto& [member, memberName] : EnumInfo<TEnum>::Members) {
        if (name == QLatin1String(memberName.data(), static_cast<qsizetype>(memberName.size()))) return member;
    }
    return std::nullopt;
}

// The position in this array is the drawer state, and the text is what gets stored. Reordering
// changes which state a stored name gives back, and renaming an entry makes texts already stored
// read as state 0.
constexpr std::array<std::string_view, 6> DrawerNames{"", "backtest", "research", "portfolio", "discovery", "history"};

std::optional<std::string> NonEmpty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

WindowLayoutStore::WindowLayoutStore(ILocalStorageService& store, std::string apiBase, Logger log)
    : store_(store), apiBase_(std::move(apiBase)), log_(std::move(log)) {}

std::string WindowLayoutStore::ServerKey(std::string_view literal) const { return std::string(literal) + apiBase_; }

// With the literal "last_chart::" the key is "last_chart::", the server's base, "::" and the
// account's id, so two accounts on one server keep separate values.
std::string WindowLayoutStore::AccountKey(std::string_view literal, const Uuid& account) const {
    return ServerKey(literal) + "::" + account.ToString();
}

void WindowLayoutStore::Store(std::string_view literal, const std::string& value) {
    StoreKey(ServerKey(literal), value);
}

std::string WindowLayoutStore::Read(std::string_view literal) const { return ReadKey(ServerKey(literal)); }

void WindowLayoutStore::StoreKey(const std::string& key, const std::string& value) {
    try {
        store_.Set(key, value);
    } catch (const std::exception& error) {
        // The layout is a convenience: a failed save leaves the previous one and the window goes on.
        log_.Warning(error, "MainWindow: could not store {Key}", key);
    }
}

std::string WindowLayoutStore::ReadKey(const std::string& key) const {
    try {
        return store_.Get(key, std::string());
    } catch (const std::exception& error) {
        log_.Warning(error, "MainWindow: could not read {Key}", key);
        // Empty text is also the default for a missing key, so readers cannot tell a failed read
        // from nothing stored and must handle both alike.
        return {};
    }
}

void WindowLayoutStore::SaveLibraryOpen(bool open) { Store("library_open::", open ? "1" : "0"); }

// Only an explicit "0" counts as closed. A missing key, a failed read or any other text leaves the
// library open.
bool WindowLayoutStore::LibraryClosed() const { return Read("library_open::") == "0"; }

// The slots are 0 watch, 1 strategy, 2 portfolio and 3 discovery. Entries are stored by name, so
// their order in the text does not matter. An unset watch, strategy or discovery is written as
// expanded and reads back as false, not as unset.
void WindowLayoutStore::SaveCollapsedSections(const SectionFlags& collapsed) {
    QString value = QStringLiteral("watch=") + Flag(collapsed[0].value_or(false)) + QStringLiteral(",strategy=") +
                    Flag(collapsed[1].value_or(false)) + QStringLiteral(",discovery=") +
                    Flag(collapsed[3].value_or(false));
    // Portfolio is left out while unset, so the read can still tell "never chosen" from
    // "expanded". With only watch collapsed the text is "watch=1,strategy=0,discovery=0".
    if (collapsed[2]) {
        value += QStringLiteral(",portfolio=") + Flag(*collapsed[2]);
    }
    Store("library_collapsed::", value.toStdString());
}

WindowLayoutStore::SectionFlags WindowLayoutStore::ReadCollapsedSections() const {
    SectionFlags flags;
    const QString stored = QString::fromStdString(Read("library_collapsed::"));
    for (const QString& entry : stored.split(QLatin1Char(','))) {
        const QStringList pair = entry.split(QLatin1Char('='));
        // Empty stored text splits into one empty entry, which has no "=" and is skipped here, so
        // every flag stays unset. Unknown names are ignored below, and a repeated name takes its
        // last value.
        if (pair.size() != 2) {
            continue;
        }
        const bool collapsed = pair[1] == QLatin1String("1");
        if (pair[0] == QLatin1String("watch")) {
            flags[0] = collapsed;
        } else if (pair[0] == QLatin1String("strategy")) {
            flags[1] = collapsed;
        } else if (pair[0] == QLatin1String("portfolio")) {
            flags[2] = collapsed;
        } else if (pair[0] == QLatin1String("discovery")) {
            flags[3] = collapsed;
        }
    }
    return flags;
}

// Heights are stored without names, so a section is known only by its position. Neighbouring
// heights of 120 and 85.25 come out as "120,85.3".
void WindowLayoutStore::SaveSectionHeights(const std::array<double, SectionCount>& heights) {
    QStringList parts;
    for (const double height : heights) {
        parts << OneDecimal(height);
    }
    Store("library_sections::", parts.join(QLatin1Char(',')).toStdString());
}

std::optional<WindowLayoutStore::SectionHeights> WindowLayoutStore::ReadSectionHeights() const {
    const QStringList parts = QString::fromStdString(Read("library_sections::")).split(QLatin1Char(','));
    // With another number of parts the positions no longer tell which section a height belongs to,
    // so the whole text is refused.
    if (parts.size() != SectionCount) {
        return std::nullopt;
    }
    SectionHeights heights;
    for (int section = 0; section < SectionCount; ++section) {
        const std::optional<double> height = ParseStored(parts[section]);
        // One unusable height skips only its own slot, and the others are kept. Zero is refused as
        // well.
        if (height && *height > 0 && *height <= LargestStoredSize) {
            heights[section] = *height;
        }
    }
    return heights;
}

void WindowLayoutStore::SaveLibraryWidth(double width) { Store("library_width::", WholeNumber(width)); }

// The save does not check the width, so one below the minimum or above the largest stored size is
// written but comes back as nothing.
std::optional<double> WindowLayoutStore::ReadLibraryWidth() const {
    return StoredSize(Read("library_width::"), MinimumLibraryWidth);
}

void WindowLayoutStore::SaveRightDrawerWidth(double width) { Store("right_drawer_width::", WholeNumber(width)); }

std::optional<double> WindowLayoutStore::ReadRightDrawerWidth() const {
    return StoredSize(Read("right_drawer_width::"), MinimumRightDrawerWidth);
}

void WindowLayoutStore::SavePaneHeights(const PaneHeights& heights) {
    std::string value;
    for (const auto& [label, height] : heights) {
        // Tab and newline are the separators of this format, so a label holding either would be
        // split wrongly on reading. An empty label would be refused there too, and a height that
        // is not finite cannot be rounded by WholeNumber.
        if (label.empty() || label.find_first_of("\t\n") != std::string::npos || !std::isfinite(height)) continue;
        if (!value.empty()) value += '\n';
        value += label + '\t' + WholeNumber(height);
    }
    // An empty list still writes, which replaces the heights stored earlier with empty text.
    Store("pane_heights::", value);
}

WindowLayoutStore::PaneHeights WindowLayoutStore::ReadPaneHeights() const {
    PaneHeights heights;
    const QString stored = QString::fromStdString(Read("pane_heights::"));
    for (const QString& line : stored.split(QLatin1Char('\n'))) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // The index is -1 without a tab and 0 with an empty label; both lines are skipped. In
        // "abc\t240" the tab is at 3, giving the label "abc" and the height 240.
        if (tab < 1) continue;
        const std::optional<double> height = StoredSize(line.mid(tab + 1).toStdString(), MinimumPaneHeight);
        if (!height) continue;
        const std::string label = line.left(tab).toStdString();
        const auto known =
            std::find_if(heights.begin(), heights.end(), [&](const auto& entry) { return entry.first == label; });
        if (known != heights.end()) {
            // A repeated label keeps its first place in the list but takes the last valid height,
            // so labels in the result are unique.
            known->second = *height;
        } else {
            heights.emplace_back(label, *height);
        }
    }
    return heights;
}

std::string_view WindowLayoutStore::DrawerName(int drawerState) {
    // A number outside the array, such as -1 or 6, gets the empty name and is therefore stored as
    // state 0.
    return drawerState >= 0 && drawerState < static_cast<int>(DrawerNames.size())
               ? DrawerNames[static_cast<std::size_t>(drawerState)]
               : DrawerNames[0];
}

void WindowLayoutStore::SaveRightDrawer(int drawerState) {
    Store("right_drawer::", std::string(DrawerName(drawerState)));
}

int WindowLayoutStore::ReadRightDrawer() const {
    const std::string stored = Read("right_drawer::");
    // The search starts at 1 because the empty name belongs to state 0, which is also the answer
    // for unknown text and failed reads.
    for (std::size_t state = 1; state < DrawerNames.size(); ++state) {
        if (stored == DrawerNames[state]) return static_cast<int>(state);
    }
    return 0;
}

void WindowLayoutStore::SaveBottomTab(std::string_view tab) {
    // An unlisted name is ignored without a log entry, and the tab stored before stays in place.
    if (std::find(BottomTabNames.begin(), BottomTabNames.end(), tab) != BottomTabNames.end()) {
        Store("bottom_tab::", std::string(tab));
    }
}

std::optional<std::string> WindowLayoutStore::ReadBottomTab() const {
    const std::string stored = Read("bottom_tab::");
    // The stored text is checked against the same list as on saving, so a name no longer in it
    // reads as nothing.
    if (std::find(BottomTabNames.begin(), BottomTabNames.end(), stored) == BottomTabNames.end()) {
        return std::nullopt;
    }
    return stored;
}

// The result is a tab to switch to: it must belong to the workspace's mode and differ from the
// panel already selected. Nothing therefore does not mean that no tab is stored.
std::optional<std::string> WindowLayoutStore::ReadBottomTabFor(const WorkspaceState& workspace) const {
    std::optional<std::string> tab = ReadBottomTab();
    if (!tab || !WorkspaceState::PanelBelongsTo(workspace.Mode, tab) || *tab == workspace.SelectedPanel) {
        return std::nullopt;
    }
    return tab;
}

void WindowLayoutStore::SavePanelSizeState(int panelSize) {
    Store("bottom_panel_state::", WorkspaceState::DrawerSizeName(panelSize));
}

int WindowLayoutStore::ReadPanelSizeState() const {
    // Empty text from a missing key or a failed read is passed on as it is, so ParseDrawerSize
    // decides the size for that case.
    return WorkspaceState::ParseDrawerSize(Read("bottom_panel_state::"));
}

void WindowLayoutStore::SaveLastChart(const Uuid& account, const ChartMarket& market,
                                      const TavlinTimeframe& timeframe) {
    // The order is exchange, symbol, market, timeframe, and ReadLastChart picks the parts by these
    // positions.
    StoreKey(AccountKey("last_chart::", account), EnumToString(market.Exchange) + "|" + market.Symbol + "|" +
                                                      EnumToString(market.Market) + "|" + timeframe.Value());
}

std::optional<WindowLayoutStore::StoredChart> WindowLayoutStore::ReadLastChart(const Uuid& account) const {
    const QStringList parts =
        QString::fromStdString(ReadKey(AccountKey("last_chart::", account))).split(QLatin1Char('|'));
    // Empty text splits into a single part and stops here, as does a chart without a symbol.
    if (parts.size() != 4 || parts[1].isEmpty()) {
        return std::nullopt;
    }
    const std::optional<TavlinExchange> exchange = MemberNamed<TavlinExchange>(parts[0]);
    const std::optional<TavlinMarket> market = MemberNamed<TavlinMarket>(parts[2]);
    const std::optional<TavlinTimeframe> timeframe = TavlinTimeframe::TryParse(parts[3].toStdString());
    // A chart is given back whole or not at all: one unknown enum name or an unreadable timeframe
    // discards the other parts too.
    if (!exchange || !market || !timeframe) {
        return std::nullopt;
    }
    return StoredChart{ChartMarket{*exchange, parts[1].toStdString(), *market}, *timeframe};
}

void WindowLayoutStore::SaveLoadedStrategy(const Uuid& account, const std::optional<std::string>& id) {
    // No id is written as empty text, which overwrites the previous id. NonEmpty turns it back
    // into nothing on reading, so a cleared strategy looks the same as one never stored.
    StoreKey(AccountKey("loaded_strategy::", account), id.value_or(std::string()));
}

std::optional<std::string> WindowLayoutStore::ReadLoadedStrategy(const Uuid& account) const {
    return NonEmpty(ReadKey(AccountKey("loaded_strategy::", account)));
}

void WindowLayoutStore::SaveLoadedPortfolio(const Uuid& account, const std::optional<std::string>& id) {
    // Clearing works as for the strategy, under a key of its own, so the two ids can be set and
    // cleared independently.
    StoreKey(AccountKey("loaded_portfolio::", account), id.value_or(std::string()));
}

std::optional<std::string> WindowLayoutStore::ReadLoadedPortfolio(const Uuid& account) const {
    return NonEmpty(ReadKey(AccountKey("loaded_portfolio::", account)));
}

}  // namespace tavlin
