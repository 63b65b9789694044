/*
 * Maps a connection state to the colour key, short text and tooltip that the status bar shows. It
 * keeps no state and touches no widget, so a caller must ask again whenever one of the inputs
 * changes.
 */
#include "desktop/Views/MainWindow/features/shell/OnlineStatusRow.h"

namespace tavlin {

OnlineStatusRow OnlineStatusRow::For(ConnectionState state, bool liveDataReconnecting, const QString& serverAddress,
                                     bool isLocalServer) {
    const QString label = isLocalServer ? serverAddress + QStringLiteral(" (development)") : serverAddress;
    OnlineStatusRow row;
    switch (state) {
        case ConnectionState::Connected:
            if (liveDataReconnecting) {
                // The braces fill the fields by position: colour key, text, tooltip. Text and
                // Tooltip are both strings, so swapping them in the struct would still compile and
                // show each in the other's place.
                row = {"Amber", QStringLiteral("Reconnecting live data…"),
                       QStringLiteral("Connected to ") + label +
                           QStringLiteral(", but live prices and candles are reconnecting. They'll resume by "
                                          "themselves.")};
            } else {
                row = {"AccentGreen", QStringLiteral("Connected"), QStringLiteral("Connected to ") + label};
            }
            break;
        case ConnectionState::ServerUnreachable:
            row = {"Amber", QStringLiteral("Can't reach Tavlin"),
                   QStringLiteral("Your internet is working, but the Tavlin server (") + label +
                       QStringLiteral(") isn't responding. Your work is saved on this device and syncs when the "
                                      "connection is back.")};
            break;
        case ConnectionState::Offline:
            row = {"AccentRed", QStringLiteral("Offline"),
                   QStringLiteral("No internet connection. Your work is saved on this device and syncs when the "
                                  "connection is back.")};
            break;
        // A state without a case of its own lands here and reads as a check still running.
        default:
            row = {"TextSecondary", QStringLiteral("Checking…"), QStringLiteral("Checking the connection to ") + label};
            break;
    }
    // Added after the switch so that every state's tooltip ends with it; a new case needs only its
    // own explanation.
    row.Tooltip += QStringLiteral("\nClick to check again.");
    return row;
}

}  // namespace tavlin
