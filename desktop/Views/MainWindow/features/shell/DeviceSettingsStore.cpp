/*
 * Stores three display settings as short texts and turns whatever is read back into a usable
 * value. Reads and writes go through Read and Write, which log a standard exception from the store
 * and carry on, so a failed read looks just like a missing key.
 */
#include "desktop/Views/MainWindow/features/shell/DeviceSettingsStore.h"

#include <array>
#include <charconv>
#include <cmath>
#include <exception>

#include "client_core/storage/ILocalStorageService.h"

namespace tavlin {

namespace {

const char* const ClockLocalKey = "clock_local";
const char* const Clock12hKey = "clock_12h";
const char* const UiScaleKey = "ui_scale";
// Marks a missing key apart from every stored text.
const std::string Missing = std::string(1, '\0');

}  // namespace

DeviceSettingsStore::DeviceSettingsStore(ILocalStorageService& store, Logger log)
    : store_(store), log_(std::move(log)) {}

std::string DeviceSettingsStore::Read(const char* key, const std::string& fallback) const {
    try {
        return store_.Get(key, fallback);
    } catch (const std::exception& error) {
        log_.Warning(error, "MainWindow: could not read {Key}", std::string(key));
        return fallback;
    }
}

void DeviceSettingsStore::Write(const char* key, const std::string& value) {
    try {
        store_.Set(key, value);
    } catch (const std::exception& error) {
        log_.Warning(error, "MainWindow: could not store {Key}", std::string(key));
    }
}

bool DeviceSettingsStore::ReadClockLocal() const { return Read(ClockLocalKey, "1") != "0"; }

void DeviceSettingsStore::SaveClockLocal(bool local) { Write(ClockLocalKey, local ? "1" : "0"); }

bool DeviceSettingsStore::ReadClock12h(const QLocale& locale) const {
    // A failed read also returns the marker, so it follows the locale too. An empty stored text
    // differs from the marker and reads as 24-hour.
    const std::string stored = Read(Clock12hKey, Missing);
    if (stored == Missing) return LocaleUsesTwelveHour(locale);
    return stored == "1";
}

void DeviceSettingsStore::SaveClock12h(bool twelveHour) { Write(Clock12hKey, twelveHour ? "1" : "0"); }

bool DeviceSettingsStore::LocaleUsesTwelveHour(const QLocale& locale) {
    // In Qt's time formats "h" is also a 24-hour hour; the AM/PM mark is what makes a 12-hour clock.
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    // "h:mm AP" contains an "a" in either case and gives true; "HH:mm" has none and gives false.
    return format.contains(QLatin1Char('a'), Qt::CaseInsensitive);
}

double DeviceSettingsStore::ReadUiScale() const { return ParseUiScale(Read(UiScaleKey, "")); }

void DeviceSettingsStore::SaveUiScale(double scale) { Write(UiScaleKey, UiScaleText(scale)); }

double DeviceSettingsStore::ParseUiScale(const std::string& text) {
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return 1.0;
    const std::size_t end = text.find_last_not_of(" \t") + 1;
    double scale = 0;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    // std::from_chars accepts no leading plus, so it is skipped: "+1.5" reads as 1.5.
    if (*first == '+') ++first;
    const auto [at, error] = std::from_chars(first, last, scale);
    // The number must fill the whole trimmed text: "1.5x" and "1,5" stop early and give 1. A
    // well-formed "2.5" is out of range and gives 1 as well, not the nearest limit.
    if (error != std::errc() || at != last || !std::isfinite(scale) || scale < 1 || scale > 2) return 1.0;
    return scale;
}

std::string DeviceSettingsStore::UiScaleText(double scale) {
    std::array<char, 32> buffer{};
    // The shortest text of a double needs at most 24 characters, so 32 are enough and the error
    // code is not checked. 1.25 becomes "1.25" and 1.0 becomes "1".
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), scale);
    return std::string(buffer.data(), result.ptr);
}

}  // namespace tavlin
