#pragma once

#include <QLocale>
#include <string>

#include "client_core/logging/Logger.h"

namespace tavlin {

class ILocalStorageService;

// The device's own display settings in the key-value store (not per server, not synchronised): the
// clock's zone and format and the interface scale, with what missing or unreadable values read as.
// A failed read gives the default and a failed write is logged; nothing here throws.
class DeviceSettingsStore {
public:
    explicit DeviceSettingsStore(ILocalStorageService& store, Logger log = {});

    // "clock_local": "1" local time, "0" UTC; anything but "0" (and nothing) reads as local.
    bool ReadClockLocal() const;
    void SaveClockLocal(bool local);
    // "clock_12h": "1" 12-hour, "0" 24-hour; only "1" reads as 12-hour. Missing, it follows the locale's
    // short time format.
    bool ReadClock12h(const QLocale& locale = QLocale::system()) const;
    void SaveClock12h(bool twelveHour);
    // Whether the locale writes its short times with an AM/PM mark.
    static bool LocaleUsesTwelveHour(const QLocale& locale);

    // "ui_scale": a number in the invariant culture, 1 to 2; anything else (missing, unreadable, out of
    // range, not finite) reads as 1. Written as its shortest round-trip text.
    double ReadUiScale() const;
    void SaveUiScale(double scale);
    static double ParseUiScale(const std::string& text);
    static std::string UiScaleText(double scale);

private:
    std::string Read(const char* key, const std::string& fallback) const;
    void Write(const char* key, const std::string& value);

    ILocalStorageService& store_;
    Logger log_;
};

}  // namespace tavlin
