#pragma once

#include <QString>

class QWidget;

// The visible busy indication of ActiveShowAvi/DeactiveShowAvi: a wait cursor plus a small
// overlay with the text on the main form (or on the active window when there is none).
// Activations nest; the indication ends when the last one is released.
class BusyIndicator {
public:
    static void activate(QWidget* mainForm, int kind, const QString& text);
    static void deactivate(); // harmless when not active
    static bool isActive();
    static int kind();         // kind of the innermost activation
    static QString lastText(); // text shown by the last activation
    static QString defaultText(int kind);
};
