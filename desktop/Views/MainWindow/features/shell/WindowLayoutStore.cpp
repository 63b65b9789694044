#include "desktop/Views/MainWindow/features/shell/WindowLayoutStore.h"

#include <QString>
#include <QStringList>
#include <cmath>
#include <exception>

#include "client_core/storage/ILocalStorageService.h"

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
    QString text = QString::number(std::round(value * 10) / 10, 'f', 1);
    if (text.endsWith(QStringLiteral(".0"))) {
        text.chop(2);
    }
    return text;
}

QString Flag(bool collapsed) { return collapsed ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

WindowLayoutStore::WindowLayoutStore(ILocalStorageService& store, std::string apiBase, Logger log)
    : store_(store), apiBase_(std::move(apiBase)), log_(std::move(log)) {}

std::string WindowLayoutStore::ServerKey(std::string_view literal) const { return std::string(literal) + apiBase_; }

void WindowLayoutStore::Store(std::string_view literal, const std::string& value) {
    const std::string key = ServerKey(literal);
    try {
        store_.Set(key, value);
    } catch (const std::exception& error) {
        // The layout is a convenience: a failed save leaves the previous one and the window goes on.
        log_.Warning(error, "MainWindow: could not store {Key}", key);
    }
}

std::string WindowLayoutStore::Read(std::string_view literal) const {
    const std::string key = ServerKey(literal);
    try {
        return store_.Get(key, std::string());
    } catch (const std::exception& error) {
        log_.Warning(error, "MainWindow: could not read {Key}", key);
        return {};
    }
}

void WindowLayoutStore::SaveLibraryOpen(bool open) { Store("library_open::", open ? "1" : "0"); }

bool WindowLayoutStore::LibraryClosed() const { return Read("library_open::") == "0"; }

void WindowLayoutStore::SaveCollapsedSections(const SectionFlags& collapsed) {
    QString value = QStringLiteral("watch=") + Flag(collapsed[0].value_or(false)) + QStringLiteral(",strategy=") +
                    Flag(collapsed[1].value_or(false)) + QStringLiteral(",discovery=") +
                    Flag(collapsed[3].value_or(false));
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

void WindowLayoutStore::SaveSectionHeights(const std::array<double, SectionCount>& heights) {
    QStringList parts;
    for (const double height : heights) {
        parts << OneDecimal(height);
    }
    Store("library_sections::", parts.join(QLatin1Char(',')).toStdString());
}

std::optional<WindowLayoutStore::SectionHeights> WindowLayoutStore::ReadSectionHeights() const {
    const QStringList parts = QString::fromStdString(Read("library_sections::")).split(QLatin1Char(','));
    if (parts.size() != SectionCount) {
        return std::nullopt;
    }
    SectionHeights heights;
    for (int section = 0; section < SectionCount; ++section) {
        const std::optional<double> height = ParseStored(parts[section]);
        if (height && *height > 0 && *height <= LargestStoredSize) {
            heights[section] = *height;
        }
    }
    return heights;
}

void WindowLayoutStore::SaveLibraryWidth(double width) { Store("library_width::", std::to_string(std::lround(width))); }

std::optional<double> WindowLayoutStore::ReadLibraryWidth() const {
    const std::optional<double> width = ParseStored(QString::fromStdString(Read("library_width::")));
    if (!width || *width < MinimumLibraryWidth || *width > LargestStoredSize) {
        return std::nullopt;
    }
    return width;
}

}  // namespace tavlin
