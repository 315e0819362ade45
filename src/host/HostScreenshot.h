#pragma once

#include <QString>
#include <functional>

class HostMainWindow;

// Pictures of the open screen for review, rendered off screen:
// - take: moves the focus out of the selection header into the list grid (which loads the
//   default selection), waits until the application is idle and saves the main window;
// - takeDetail: as take, then selects an adjustment with accounts and entries (relationship
//   3, preferring one with two account lines), opens the detail page by its tab and saves;
// - takeDialogs: as take, then renders the import dialog (through the toolbar button) and the
//   date-range dialog to DIR/import.png and DIR/periodo.png;
// - takeReport: as take, then presses Lista B and saves its print preview (the first page).
class HostScreenshot {
public:
    // Each returns false (with the reason in errorText) when a picture could not be saved.
    static bool take(HostMainWindow* window, const QString& path, QString* errorText);
    static bool takeDetail(HostMainWindow* window, const QString& path, QString* errorText);
    static bool takeDialogs(HostMainWindow* window, const QString& dir, QString* errorText);
    // The block M findings window of the demo's company with findings ("02", else the default
    // company), current year, both taxes, annual, as "Verificar Consistência (ECF)..." shows it.
    static bool takeEcf(HostMainWindow* window, const QString& path, QString* errorText);
    static bool takeReport(HostMainWindow* window, const QString& path, QString* errorText);
    // Processes events until cond holds or timeoutMs passes; true when it held.
    static bool waitUntil(const std::function<bool()>& cond, int timeoutMs);
};
