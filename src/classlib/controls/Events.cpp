/*
 * Translates key codes between Qt and the VK_* constants and runs a control's key handlers.
 * fireKeyEvents translates the key for onKeyDown, then offers the typed character to onKeyPress
 * unless the first handler discarded the key. The two translation functions mirror each other, so
 * a key added to one belongs in the other as well.
 */
#include "Events.h"

#include "Guard.h"

#include <QKeyEvent>

namespace classlib {

int virtualKeyFromQt(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) {
        return qtKey; // same codes as the character
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) {
        // Both ranges are contiguous, so the offset carries over: F5 is 4 past F1 and gives 112 +
        // 4 = 116.
        return VK_F1 + (qtKey - Qt::Key_F1);
    }
    switch (qtKey) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    // Shift+Tab arrives from Qt as Backtab. It shares VK_TAB, as Enter shares VK_RETURN, so
    // translating back yields plain Key_Tab and Key_Return.
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    default:
        return 0;
    }
}

int qtKeyFromVirtual(int vk)
{
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        return vk;
    }
    if (vk >= VK_F1 && vk <= VK_F12) {
        return Qt::Key_F1 + (vk - VK_F1);
    }
    switch (vk) {
    case VK_BACK:
        return Qt::Key_Backspace;
    case VK_TAB:
        return Qt::Key_Tab;
    case VK_RETURN:
        return Qt::Key_Return;
    case VK_ESCAPE:
        return Qt::Key_Escape;
    case VK_SPACE:
        return Qt::Key_Space;
    case VK_PRIOR:
        return Qt::Key_PageUp;
    case VK_NEXT:
        return Qt::Key_PageDown;
    case VK_END:
        return Qt::Key_End;
    case VK_HOME:
        return Qt::Key_Home;
    case VK_LEFT:
        return Qt::Key_Left;
    case VK_UP:
        return Qt::Key_Up;
    case VK_RIGHT:
        return Qt::Key_Right;
    case VK_DOWN:
        return Qt::Key_Down;
    case VK_INSERT:
        return Qt::Key_Insert;
    case VK_DELETE:
        return Qt::Key_Delete;
    default:
        return Qt::Key_unknown;
    }
}

bool fireKeyEvents(QObject* sender, QKeyEvent* event, const TKeyEvent& onKeyDown, const TKeyPressEvent& onKeyPress,
                   QChar* ch)
{
    bool keep = true;
    if (onKeyDown) {
        int key = virtualKeyFromQt(event->key());
        // A key without a counterpart skips onKeyDown, because 0 already means discarded, but its
        // character can still reach onKeyPress.
        if (key != 0) {
            // guard swallows exceptions, so the flag is cleared as the handler's last step; if it
            // is still set, the handler threw and the key counts as discarded.
            bool threw = true;
            guard([&] {
                onKeyDown(sender, key, event->modifiers());
                threw = false;
            });
            // Only zero matters here: a handler that changes key to another code does not alter
            // the character sent on.
            keep = !threw && key != 0;
        }
    }
    QChar c;
    const QString text = event->text();
    // Keys with no text, or with more than one UTF-16 unit, skip onKeyPress and leave c null while
    // keep stays true.
    if (keep && text.size() == 1) {
        c = text.at(0);
        // Control characters count as keys with a character (Enter, Esc, Backspace) as in the
        // class library, except Tab and Delete, which the controls handle themselves.
        if (c == QLatin1Char('\t') || c.unicode() == 127) {
            // The key is still kept; the caller gets true with a null character.
            c = QChar();
        } else if (onKeyPress) {
            bool threw = true;
            guard([&] {
                onKeyPress(sender, c);
                threw = false;
            });
            if (threw || c.isNull()) {
                keep = false;
            }
        }
    }
    if (ch) {
        *ch = keep ? c : QChar();
    }
    return keep;
}

} // namespace classlib
