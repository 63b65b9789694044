// The library shell: opening and closing the library, collapsing its sections, the section splitters,
// the rail highlights, and the library's stored layout (open state, collapsed sections, section heights,
// width), kept per server in the device's key-value store.
#include <QEvent>
#include <QMouseEvent>
#include <QSplitter>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>

#include "client_core/logging/Logger.h"
#include "client_core/storage/ILocalStorageService.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/elements/Flyout.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"

namespace tavlin {

namespace {

constexpr int HeaderRow[4] = {0, 4, 8, 12};
// Grid row of each section's body. The position in this array is the section number used
// throughout: 0 watch, 1 strategy, 2 portfolio, 3 discovery. The flag, height, chevron, scroll and
// filter arrays all follow the same order, so a change of order has to reach every one of them.
constexpr int BodyRow[4] = {2, 6, 10, 14};
// In DIPs. It is both the least height of an open body row and the limit at which a splitter drag
// stops.
constexpr double MinimumBody = 44;
// In DIPs. Besides being the pane's minimum while open, it is the least width accepted from
// storage or kept from a drag.
constexpr double MinimumLibraryWidth = 170;
// Stored sizes beyond this are not a layout anyone dragged to; they are skipped like other bad values.
constexpr double LargestStoredSize = 10000;
constexpr int LayoutSaveDelayMs = 600;

// One logger shared by this file's free functions and SetLogger. It is created on first use, so
// logging before SetLogger goes to a default-constructed one.
Logger& ShellLog() {
    static Logger logger;
    return logger;
}

// A stored number in invariant digits; nothing for text that is not a finite number.
std::optional<double> ParseStored(const std::string& text) {
    bool ok = false;
    const double value = QString::fromStdString(text).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// "0.#": at most one decimal, none when it is zero.
QString OneDecimal(double value) {
    // For example 120.46 becomes "120.5", while 120.04 becomes "120.0" and then "120". The decimal
    // sign is a point in every locale, so a comma can separate the values in a stored list.
    QString text = QString::number(std::round(value * 10) / 10, 'f', 1);
    if (text.endsWith(QStringLiteral(".0"))) {
        text.chop(2);
    }
    return text;
}

// Layout values are kept in DIPs and Qt's geometry is in pixels. At a factor of 1.5, 44 DIPs are
// 66 pixels and 66 pixels are 44 DIPs again; because of the rounding, other values can come back
// slightly changed.
int ToPixels(double dips) { return InterfaceScale::ToPixelsRounded(dips); }
double ToDips(int pixels) { return pixels / InterfaceScale::Factor(); }

// Watches one rail host for the pointer entering and leaving it (its children included).
class RailHover : public QObject {
public:
    // The host is the parent, so the filter lives exactly as long as the widget it watches and
    // needs no other owner.
    RailHover(QWidget* host, std::function<void(bool)> onHover) : QObject(host), onHover_(std::move(onHover)) {
        host->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Enter) {
            onHover_(true);
        } else if (event->type() == QEvent::Leave) {
            onHover_(false);
        }
        // Enter and Leave are only observed; the host still receives them.
        return false;
    }

private:
    std::function<void(bool)> onHover_;
};

// Turns presses, moves and releases on a section splitter into a drag of the boundary below section i.
class SectionSplitterDrag : public QObject {
public:
    // Splitter i lies between section i and section i + 1. The splitter owns this object.
    SectionSplitterDrag(QWidget* splitter, MainWindow* window, int index)
        : QObject(splitter), window_(window), index_(index) {
        splitter->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // Global coordinates, because the splitter moves along with the boundary and a position
        // relative to it would shift during the drag. The cast holds only for mouse events, so the
        // lambda is called only in the mouse cases.
        const auto y = [e] { return static_cast<QMouseEvent*>(e)->globalPosition().toPoint().y(); };
        switch (e->type()) {
            case QEvent::MouseButtonPress:
                startY_ = y();
                window_->BeginLibrarySplitterDrag(index_);
                return true;
            case QEvent::MouseMove:
                if (static_cast<QMouseEvent*>(e)->buttons() & Qt::LeftButton) {
                    // The distance is always taken from the press, not from the previous move.
                    // After running past a limit, the boundary therefore picks up the pointer
                    // again at the right place.
                    window_->DragLibrarySplitter(index_, y() - startY_);
                    return true;
                }
                return false;
            case QEvent::MouseButtonRelease: window_->EndLibrarySplitterDrag(index_); return true;
            default: return false;
        }
    }

private:
    MainWindow* window_;
    int index_;
    int startY_ = 0;
};

}  // namespace

void MainWindow::SetLogger(const Logger& logger) { ShellLog() = logger.ForCategory("MainWindow"); }

// --- The library switch ---------------------------------------------------------------------------

void MainWindow::OnToggleLibrary(QObject*, QEvent*) {
    // Null when the pane's parent is not a QSplitter; the pane is then shown and hidden without
    // setting any column sizes.
    auto* columns = qobject_cast<QSplitter*>(LibraryPane->parentWidget());
    // Flipped first: the branch below, the highlights and the saved value all read the new state.
    libraryOpen_ = !libraryOpen_;
    if (!libraryOpen_) {
        // Only a laid-out pane has a width worth keeping; before the window shows, the restored one stays.
        if (LibraryPane->isVisible() && LibraryPane->width() > 0) {
            // Kept in DIPs, so the pane reopens at the matching width even if the interface scale
            // changed while it was closed.
            libraryWidth_ = ToDips(LibraryPane->width());
        }
        LibraryPane->setMinimumWidth(0);
        LibraryPane->hide();
        LibrarySplitter->hide();
    } else {
        LibraryPane->MinWidth(MinimumLibraryWidth);
        LibraryPane->show();
        LibrarySplitter->show();
        if (columns != nullptr) {
            // Only the first two columns share the change, and their sum stays the same, so
            // columns after them do not move. With sizes 0 and 1200 and a library width of 280
            // pixels, the result is 280 and 920.
            QList<int> sizes = columns->sizes();
            const int total = sizes.value(0) + sizes.value(1);
            const int width = ToPixels(libraryWidth_);
            sizes[0] = width;
            sizes[1] = std::max(0, total - width);
            columns->setSizes(sizes);
        }
    }
    UpdateRailHighlights();
    SaveLibraryOpen();
}

// --- Sections --------------------------------------------------------------------------------------

double MainWindow::SectionStarHeight(int section) const {
    // A collapsed row has a pixel length and gives 0, so the rest of the code uses "greater than
    // 0" as its test for an open section.
    const Grid::Definition& row = LibraryGrid->RowDefinitions().at(BodyRow[section]);
    return row.Length.Kind == GridLength::Unit::Star ? row.Length.Value : 0;
}

// Gives a section without a height of its own the average of the other open ones: with 200 and 100
// open, it gets 150. When no other section is open the weight is 1, since a single star row takes
// all the free space whatever its value. The argument is a grid row, not a section number.
double MainWindow::DefaultSectionHeight(int row) const {
    double sum = 0;
    int count = 0;
    for (int section = 0; section < 4; ++section) {
        if (BodyRow[section] != row && SectionStarHeight(section) > 0) {
            sum += SectionStarHeight(section);
            ++count;
        }
    }
    return count == 0 ? 1 : sum / count;
}

// Takes a grid row as well. A height remembered from a drag or from storage wins over the average.
double MainWindow::LibrarySectionHeight(int row) const {
    for (int section = 0; section < 4; ++section) {
        if (BodyRow[section] == row && sectionHeights_[section] > 0) {
            return sectionHeights_[section];
        }
    }
    return DefaultSectionHeight(row);
}

// Changes the flag and the look only. Saving is left to the callers, and the header buttons and
// filter to SetSectionCollapsed.
void MainWindow::ApplySectionCollapsed(int section, bool collapsed) {
    Path* chevrons[4] = {WatchChevron, StrategyChevron, PortfolioChevron, DiscoveryChevron};
    ScrollViewer* scrolls[4] = {WatchScroll, StrategyScroll, PortfolioScroll, DiscoveryScroll};
    // Has to be set before UpdateLibraryBottomMargin runs at the end, which reads it.
    sectionCollapsed_[section] = collapsed;
    chevrons[section]->Data(collapsed ? IconGeometry::FromText("M9 18 L15 12 L9 6") : IconGeometry::ChevronDown());
    scrolls[section]->setVisible(!collapsed);
    // The body grid goes with its list, so a collapsed section keeps only its header.
    scrolls[section]->parentWidget()->setVisible(!collapsed);
    const int row = BodyRow[section];
    // The minimum goes to 0 together with the length, or the collapsed row would still claim its
    // 44 DIPs. The star height is lost here, so reopening takes it from LibrarySectionHeight.
    LibraryGrid->SetRow(row, collapsed ? Grid::Definition{GridLength::Pixels(0), 0}
                                       : Grid::Definition{GridLength::Star(LibrarySectionHeight(row)), MinimumBody});
    UpdateLibraryBottomMargin();
}

void MainWindow::UpdateLibraryBottomMargin() {
    // The margin depends on the lowest section shown: discovery, or portfolio while the discovery
    // header is hidden. isVisibleTo asks about the header relative to the grid, so the answer also
    // holds before the window is on screen.
    const int last = DiscoveryHeader->isVisibleTo(LibraryGrid) ? 3 : 2;
    const QMargins m = LibraryGrid->contentsMargins();
    // Margins are in pixels, so this must run again after a scale change as well as after a
    // collapse.
    LibraryGrid->setContentsMargins(m.left(), m.top(), m.right(), ToPixels(sectionCollapsed_[last] ? 4 : 14));
}

// Flips and stores in one step. RestoreCollapsedSections uses it too, so restoring a section that
// differs also writes the setting.
void MainWindow::ToggleSection(int section) {
    SetSectionCollapsed(section, !sectionCollapsed_[section]);
    SaveCollapsedSections();
}

// Does not store anything; the caller decides whether the change is to be remembered.
void MainWindow::SetSectionCollapsed(int section, bool collapse) {
    TextBox* filters[4] = {WatchFilter, StrategyFilter, PortfolioFilter, DiscoveryFilter};
    Path* chevrons[4] = {WatchChevron, StrategyChevron, PortfolioChevron, DiscoveryChevron};
    ApplySectionCollapsed(section, collapse);
    // The header buttons fade out and stop taking presses while collapsed, keeping their places.
    QWidget* header = chevrons[section]->parentWidget()->parentWidget();
    for (auto* path : header->findChildren<Path*>()) {
        // The chevron sits in the same header but must stay visible and pressable, as it is the
        // way to reopen the section.
        if (path == chevrons[section]) {
            continue;
        }
        // sizePolicy returns a copy, so the changed policy is written back. This comes before the
        // icon is hidden, so that its place is never given up.
        QSizePolicy policy = path->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        path->setSizePolicy(policy);
        path->parentWidget()->setAttribute(Qt::WA_TransparentForMouseEvents, collapse);
        path->setVisible(!collapse);
    }
    if (collapse) {
        // Clearing a filter that has text emits textChanged, so a handler connected through
        // HookText gets the empty text and the list is not left filtered by a hidden box.
        // Reopening the section does not bring the box back.
        filters[section]->clear();
        filters[section]->hide();
    }
}

// Neither saves nor sets portfolioCollapseChosen_, so code can collapse the section without it
// counting as the user's choice.
void MainWindow::SetPortfolioCollapsed(bool collapsed) { SetSectionCollapsed(2, collapsed); }

void MainWindow::OnToggleWatchSection(QObject*, QEvent*) { ToggleSection(0); }
void MainWindow::OnToggleStrategySection(QObject*, QEvent*) { ToggleSection(1); }
void MainWindow::OnTogglePortfolioSection(QObject*, QEvent*) {
    // Set before saving, because SaveCollapsedSections writes the portfolio entry only once this
    // flag is on.
    portfolioCollapseChosen_ = true;
    SetPortfolioCollapsed(!sectionCollapsed_[2]);
    SaveCollapsedSections();
}
void MainWindow::OnToggleDiscoverySection(QObject*, QEvent*) { ToggleSection(3); }

// --- Section splitters -----------------------------------------------------------------------------

void MainWindow::WireLibSplitter() {
    // The order gives each splitter its index, which is also the number of the section above it.
    Border* splitters[3] = {LibSplitStrat, LibSplitPort, LibSplitDisc};
    for (int i = 0; i < 3; ++i) {
        new SectionSplitterDrag(splitters[i], this, i);
    }
}

void MainWindow::NormalizeSectionHeights() {
    // Star heights become the rows' current heights, so a drag moves only the two rows beside it.
    QGridLayout* layout = LibraryGrid->Layout();
    // Runs any pending layout now, so that cellRect returns current heights rather than those from
    // before the last change.
    layout->activate();
    for (int section = 0; section < 4; ++section) {
        const int height = layout->cellRect(BodyRow[section], 0).height();
        // Leaves out collapsed rows and rows not laid out yet; a star height of 0 would mark an
        // open section as collapsed.
        if (SectionStarHeight(section) > 0 && height > 0) {
            // Star values are only proportions, so 1 and 1 may stand for two rows of 300 pixels.
            // Written as 300 and 300 at a factor of 1, they can become 340 and 260 in a drag: the
            // sum is unchanged, and so is the share of the other rows.
            LibraryGrid->SetRow(BodyRow[section], {GridLength::Star(ToDips(height)), MinimumBody});
        }
    }
}

void MainWindow::BeginLibrarySplitterDrag(int index) {
    const int upper = index;
    const int lower = index + 1;
    // A boundary next to a collapsed section cannot be dragged. Dragging stays false, and the
    // moves and the release that follow do nothing.
    if (SectionStarHeight(upper) <= 0 || SectionStarHeight(lower) <= 0) {
        return;
    }
    NormalizeSectionHeights();
    QGridLayout* layout = LibraryGrid->Layout();
    // Measured after normalizing, in pixels like the pointer distances that DragLibrarySplitter
    // adds to them.
    splitterDrags_[index] = {true, layout->cellRect(BodyRow[upper], 0).height(),
                             layout->cellRect(BodyRow[lower], 0).height()};
}

void MainWindow::DragLibrarySplitter(int index, int dy) {
    const SplitterDrag& drag = splitterDrags_[index];
    if (!drag.Dragging) {
        return;
    }
    const int minimum = ToPixels(MinimumBody);
    // The range of offsets that leaves both bodies at least the minimum. With 200 above, 100 below
    // and a minimum of 44 it runs from -156 to 56, so a move of 80 counts as 56 and gives 256 and
    // 44. std::clamp is undefined when the lower bound exceeds the upper, hence the test below.
    const int lowest = minimum - drag.UpperStart;
    const int highest = drag.LowerStart - minimum;
    // Two bodies too short to keep the minimum both stay as they are.
    const int offset = lowest > highest ? 0 : std::clamp(dy, lowest, highest);
    // What one row gains the other loses, which keeps the star total and so the remaining sections
    // steady.
    LibraryGrid->SetRow(BodyRow[index], {GridLength::Star(ToDips(drag.UpperStart + offset)), MinimumBody});
    LibraryGrid->SetRow(BodyRow[index + 1], {GridLength::Star(ToDips(drag.LowerStart - offset)), MinimumBody});
}

void MainWindow::EndLibrarySplitterDrag(int index) {
    // Stored once at the end of the drag rather than on every move.
    if (splitterDrags_[index].Dragging) {
        SaveLibrarySections();
    }
    splitterDrags_[index].Dragging = false;
}

// --- Stored layout ---------------------------------------------------------------------------------

namespace {

void Store(ILocalStorageService& settings, const std::string& key, const QString& value) {
    try {
        settings.Set(key, value.toStdString());
    } catch (const std::exception& error) {
        // The layout is a convenience: a failed save leaves the previous one and the window goes on.
        ShellLog().Warning(error, "MainWindow: could not store {Key}", key);
    }
}

// A failed read gives the same empty text as a missing key, so callers need just one path for
// "nothing stored".
std::string Read(const ILocalStorageService& settings, const std::string& key) {
    try {
        return settings.Get(key, std::string());
    } catch (const std::exception& error) {
        ShellLog().Warning(error, "MainWindow: could not read {Key}", key);
        return {};
    }
}

}  // namespace

void MainWindow::SaveLibraryOpen() {
    Store(settings_, LayoutKey("library_open::"), libraryOpen_ ? QStringLiteral("1") : QStringLiteral("0"));
}

void MainWindow::SaveCollapsedSections() {
    const auto flag = [](bool collapsed) { return collapsed ? QStringLiteral("1") : QStringLiteral("0"); };
    // Gives text such as "watch=0,strategy=1,discovery=0". The names must match those in
    // RestoreCollapsedSections. The portfolio entry is added only after a choice, so its absence
    // means that none was made.
    QString value = QStringLiteral("watch=") + flag(sectionCollapsed_[0]) + QStringLiteral(",strategy=") +
                    flag(sectionCollapsed_[1]) + QStringLiteral(",discovery=") + flag(sectionCollapsed_[3]);
    if (portfolioCollapseChosen_) {
        value += QStringLiteral(",portfolio=") + flag(sectionCollapsed_[2]);
    }
    Store(settings_, LayoutKey("library_collapsed::"), value);
}

void MainWindow::RestoreCollapsedSections() {
    // Empty means the name was not stored. For watch, strategy and discovery that counts as open;
    // for portfolio it leaves the section as it is.
    std::optional<bool> watch, strategy, portfolio, discovery;
    const QString stored = QString::fromStdString(Read(settings_, LayoutKey("library_collapsed::")));
    for (const QString& entry : stored.split(QLatin1Char(','))) {
        const QStringList pair = entry.split(QLatin1Char('='));
        // Malformed entries are passed over one by one, and so are unknown names further down,
        // without giving up the rest of the value.
        if (pair.size() != 2) {
            continue;
        }
        // A name given twice takes its last value.
        const bool collapsed = pair[1] == QLatin1String("1");
        if (pair[0] == QLatin1String("watch")) {
            watch = collapsed;
        } else if (pair[0] == QLatin1String("strategy")) {
            strategy = collapsed;
        } else if (pair[0] == QLatin1String("discovery")) {
            discovery = collapsed;
        } else if (pair[0] == QLatin1String("portfolio")) {
            portfolio = collapsed;
        }
    }
    // Toggling flips the current state, so it is done only where the stored state differs.
    if (watch.value_or(false) != sectionCollapsed_[0]) {
        ToggleSection(0);
    }
    if (strategy.value_or(false) != sectionCollapsed_[1]) {
        ToggleSection(1);
    }
    if (discovery.value_or(false) != sectionCollapsed_[3]) {
        ToggleSection(3);
    }
    if (portfolio) {
        // The entry's presence is itself the record of a choice, so the flag is set even when the
        // section already has the stored state.
        portfolioCollapseChosen_ = true;
        if (*portfolio != sectionCollapsed_[2]) {
            SetPortfolioCollapsed(*portfolio);
            SaveCollapsedSections();
        }
    }
}

void MainWindow::SaveLibrarySections() {
    QStringList parts;
    for (int section = 0; section < 4; ++section) {
        // A collapsed section keeps the height it had last.
        if (SectionStarHeight(section) > 0) {
            sectionHeights_[section] = SectionStarHeight(section);
        }
        // Four heights in DIPs in section order, for example "180,120.5,96,210". A value of 0 is
        // allowed here, and RestoreLibrarySections skips it.
        parts << OneDecimal(sectionHeights_[section]);
    }
    Store(settings_, LayoutKey("library_sections::"), parts.join(QLatin1Char(',')));
}

void MainWindow::RestoreLibrarySections() {
    const QString stored = QString::fromStdString(Read(settings_, LayoutKey("library_sections::")));
    const QStringList parts = stored.split(QLatin1Char(','));
    // The values have no names and are told apart by position alone, so a list of any other length
    // cannot be assigned.
    if (parts.size() != 4) {
        return;
    }
    for (int section = 0; section < 4; ++section) {
        const std::optional<double> height = ParseStored(parts[section].toStdString());
        if (!height || *height <= 0 || *height > LargestStoredSize) {
            continue;
        }
        // Recorded for collapsed sections too; their row stays closed, and LibrarySectionHeight
        // supplies the height when they are opened.
        sectionHeights_[section] = *height;
        if (SectionStarHeight(section) > 0) {
            LibraryGrid->SetRow(BodyRow[section], {GridLength::Star(*height), MinimumBody});
        }
    }
}

void MainWindow::RestorePanelLayout() {
    auto* columns = qobject_cast<QSplitter*>(LibraryPane->parentWidget());
    const std::optional<double> width = ParseStored(Read(settings_, LayoutKey("library_width::")));
    // A width out of range is ignored as a whole, not clamped, and the current one stays.
    if (width && *width >= MinimumLibraryWidth && *width <= LargestStoredSize && columns != nullptr) {
        libraryWidth_ = *width;
        QList<int> sizes = columns->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        sizes[0] = ToPixels(libraryWidth_);
        sizes[1] = std::max(0, total - sizes[0]);
        columns->setSizes(sizes);
    }
    // Only "0" closes the library; missing or other text changes nothing. This goes through the
    // normal handler, after the width has been restored, so that a later reopening can use it.
    if (Read(settings_, LayoutKey("library_open::")) == "0") {
        OnToggleLibrary(nullptr, nullptr);
    }
    RestoreCollapsedSections();
    if (columns != nullptr) {
        // A width the user drags the library to is kept, and stored once the drag has rested.
        connect(columns, &QSplitter::splitterMoved, this, [this] {
            // The signal comes for every handle of the splitter, and also when the pane is
            // squeezed shut. The checks keep such a width from replacing the last usable one.
            if (libraryOpen_ && LibraryPane->isVisible() && LibraryPane->width() >= ToPixels(MinimumLibraryWidth)) {
                libraryWidth_ = ToDips(LibraryPane->width());
                QueueLayoutSave();
            }
        });
    }
}

void MainWindow::QueueLayoutSave() {
    if (layoutSaveTimer_ == nullptr) {
        layoutSaveTimer_ = new QTimer(this);
        layoutSaveTimer_->setSingleShot(true);
        layoutSaveTimer_->setInterval(LayoutSaveDelayMs);
        connect(layoutSaveTimer_, &QTimer::timeout, this, [this] {
            // Reads the width when the timer fires, so the latest one is stored, in whole DIPs:
            // 283.6 is written as "284".
            Store(settings_, LayoutKey("library_width::"), QString::number(std::lround(libraryWidth_)));
        });
    }
    // Starting a running timer begins its wait anew. Moves at 0, 200 and 500 ms therefore lead to
    // a single write at about 1100 ms.
    layoutSaveTimer_->start();
}

// --- Interface scale ---------------------------------------------------------------------------------

void MainWindow::WireScaleTransforms() {
    // The body below the title bar and the two flyouts, which lie outside its tree, all take the one
    // interface scale; their contents lay out in DIPs times that factor.
    const auto apply = [this] {
        // Taken before SetScale below, while RootScale still holds the old scale. Going from 1 to
        // 1.25 gives 1.25.
        const double ratio = InterfaceScale::Factor() / RootScale->Scale();
        for (LayoutTransformControl* scaled : {RootScale, SettingsScale, FxScale}) {
            scaled->SetScale(InterfaceScale::Factor());
        }
        UpdateLibraryBottomMargin();
        // Regions sized by dragging keep their size in DIPs; the region that stretches takes the rest.
        for (QSplitter* regions : RootScale->findChildren<QSplitter*>()) {
            regions->setHandleWidth(ToPixels(5));
            QList<int> sizes = regions->sizes();
            int total = 0;
            int stretching = -1;
            for (int i = 0; i < sizes.size(); ++i) {
                total += sizes[i];
                const QSizePolicy policy = regions->widget(i)->sizePolicy();
                // Stretch is read along the splitter's own direction. If several regions stretch,
                // the last one is chosen.
                if ((regions->orientation() == Qt::Horizontal ? policy.horizontalStretch() : policy.verticalStretch()) >
                    0) {
                    stretching = i;
                }
            }
            // Without a stretching region nothing could absorb the difference, and with an
            // unchanged scale there is none. The handle width has been set by then in either case.
            if (stretching < 0 || ratio == 1) {
                continue;
            }
            int others = 0;
            for (int i = 0; i < sizes.size(); ++i) {
                if (i != stretching) {
                    // With sizes 200, 800 and 300, the middle one stretching and a ratio of 1.5,
                    // the outer two become 300 and 450, and the middle one gets 1300 - 750 = 550.
                    // A region of size 0 stays at 0.
                    sizes[i] = static_cast<int>(std::lround(sizes[i] * ratio));
                    others += sizes[i];
                }
            }
            sizes[stretching] = std::max(0, total - others);
            regions->setSizes(sizes);
        }
        // Size hints that layouts cached at the old scale are asked again.
        QTimer::singleShot(0, this, [this] {
            for (QWidget* root : {static_cast<QWidget*>(this), static_cast<QWidget*>(SettingsBtn->AttachedFlyout()),
                                  static_cast<QWidget*>(FxButton->AttachedFlyout())}) {
                for (QWidget* child : root->findChildren<QWidget*>()) {
                    child->updateGeometry();
                }
            }
        });
    };
    // Run once for the current factor, then again on each change.
    apply();
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this, apply);
}

// --- Rail highlights -------------------------------------------------------------------------------

void MainWindow::WireRailIcons() {
    const std::pair<QWidget*, Path*> rail[] = {{LibraryRailHost, LibraryRailBtn},
                                               {SettingsBtn, SettingsRailIcon},
                                               {NotificationsRailHost, NotificationsRailIcon}};
    for (const auto& [host, icon] : rail) {
        // The init capture copies the pointer, since a structured binding cannot be captured
        // directly before C++20. The host owns the new object.
        new RailHover(host, [this, icon = icon](bool inside) {
            if (inside) {
                hoveredRailIcon_ = icon;
            } else if (hoveredRailIcon_ == icon) {
                // Cleared only if this icon is still the hovered one, so a late Leave cannot wipe
                // out the icon the pointer has already reached.
                hoveredRailIcon_ = nullptr;
            }
            UpdateRailHighlights();
        });
    }
    if (Flyout* flyout = SettingsBtn->AttachedFlyout()) {
        connect(flyout, &Flyout::Opened, this, [this] {
            settingsFlyoutOpen_ = true;
            UpdateRailHighlights();
        });
        connect(flyout, &Flyout::Closed, this, [this] {
            settingsFlyoutOpen_ = false;
            UpdateRailHighlights();
        });
    }
    UpdateRailHighlights();
}

// Works out all three icons afresh from the current state, so whoever changes one of these flags
// only has to call it afterwards, in any order.
void MainWindow::UpdateRailHighlights() {
    const std::pair<Path*, bool> rail[] = {{LibraryRailBtn, libraryOpen_},
                                           {SettingsRailIcon, settingsFlyoutOpen_},
                                           {NotificationsRailIcon, notificationsOpen_}};
    for (const auto& [icon, active] : rail) {
        // An open pane keeps its icon highlighted after the pointer has left. With no icon hovered
        // the pointer is null and matches none of them.
        icon->Stroke(active || icon == hoveredRailIcon_ ? "Brand" : "TextPrimary");
    }
}

}  // namespace tavlin
