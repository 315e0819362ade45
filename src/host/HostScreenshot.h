#pragma once

#include <QString>
#include <functional>

class HostMainWindow;

// --screenshot: once the screen is open, moves the focus out of its selection header into
// the list grid (which loads the default selection), waits until the application is idle,
// renders the main window and saves it as a PNG.
class HostScreenshot {
public:
    // Returns false (with the reason in errorText) when the picture could not be saved.
    static bool take(HostMainWindow* window, const QString& path, QString* errorText);
    // Processes events until cond holds or timeoutMs passes; true when it held.
    static bool waitUntil(const std::function<bool()>& cond, int timeoutMs);
};
