#pragma once

#include <QChar>
#include <QObject>
#include <functional>

class QKeyEvent;

namespace classlib {

using TNotifyEvent = std::function<void(QObject* Sender)>;
// Key = QChar() discards the key.
using TKeyPressEvent = std::function<void(QObject* Sender, QChar& Key)>;
// Key = 0 discards the key. Key is a virtual-key code (VK_*; letters and digits are their
// upper-case character codes).
using TKeyEvent = std::function<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(QObject* Sender, TCloseAction& Action)>;

inline constexpr int VK_BACK = 8;
inline constexpr int VK_TAB = 9;
inline constexpr int VK_RETURN = 13;
inline constexpr int VK_ESCAPE = 27;
inline constexpr int VK_SPACE = 32;
inline constexpr int VK_PRIOR = 33;
inline constexpr int VK_NEXT = 34;
inline constexpr int VK_END = 35;
inline constexpr int VK_HOME = 36;
inline constexpr int VK_LEFT = 37;
inline constexpr int VK_UP = 38;
inline constexpr int VK_RIGHT = 39;
inline constexpr int VK_DOWN = 40;
inline constexpr int VK_INSERT = 45;
inline constexpr int VK_DELETE = 46;
inline constexpr int VK_F1 = 112;
inline constexpr int VK_F2 = 113;
inline constexpr int VK_F3 = 114;
inline constexpr int VK_F4 = 115;
inline constexpr int VK_F5 = 116;
inline constexpr int VK_F6 = 117;
inline constexpr int VK_F7 = 118;
inline constexpr int VK_F8 = 119;
inline constexpr int VK_F9 = 120;
inline constexpr int VK_F10 = 121;
inline constexpr int VK_F11 = 122;
inline constexpr int VK_F12 = 123;

// Qt key <-> virtual-key code; 0 / Qt::Key_unknown when there is no counterpart.
int virtualKeyFromQt(int qtKey);
int qtKeyFromVirtual(int vk);

// Runs OnKeyDown and then (for a key that produces a character) OnKeyPress for a key event,
// each under the guard. Returns false when a handler discarded the key. On true, *ch (when
// given) receives the character after OnKeyPress (QChar() for keys without one).
bool fireKeyEvents(QObject* sender, QKeyEvent* event, const TKeyEvent& onKeyDown, const TKeyPressEvent& onKeyPress,
                   QChar* ch = nullptr);

} // namespace classlib
