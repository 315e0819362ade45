/*
 * Translates "mask;save;blank" edit masks into Qt input masks and reads the masked text back.
 * SetEditMask sends the mask through parse, keeps the save-literals flag and installs the result;
 * Text then walks the display beside inputPositions to tell typed characters from literals. Key
 * presses pass through fireKeyEvents first, then through beforeEditKey if they count as editing,
 * and last reach QLineEdit. OnChange and OnClick handlers run inside guard.
 */
#include "TMaskEdit.h"

#include "Guard.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace classlib {

namespace {

struct ParsedMask {
    QString qt; // Qt inputMask without the blank part
    QChar blank = QLatin1Char(' ');
    bool saveLiterals = true;
};

// Cuts the fields off from the right, then translates character by character: "!99/99/9999;1;_"
// gives qt "00/00/0000", saveLiterals true and blank '_'.
ParsedMask parse(const QString& editMask)
{
    ParsedMask p;
    QString mask = editMask;
    // "mask;save;blank": the last two fields, when present.
    const int last = int(mask.lastIndexOf(QLatin1Char(';')));
    if (last >= 0) {
        const QString blank = mask.mid(last + 1);
        QString rest = mask.left(last);
        const int prev = int(rest.lastIndexOf(QLatin1Char(';')));
        if (prev >= 0) {
            p.saveLiterals = rest.mid(prev + 1).trimmed() != QLatin1String("0");
            rest = rest.left(prev);
            if (!blank.isEmpty()) {
                p.blank = blank.at(0);
            }
        } else {
            // With a single semicolon the last field is the save flag, not the blank: "99;0" turns
            // literals off and keeps the space as blank.
            p.saveLiterals = blank.trimmed() != QLatin1String("0");
        }
        mask = rest;
    }
    // Characters with a meaning in a Qt mask; as literals they need a backslash.
    static const QString qtSpecial = QStringLiteral("AaNnXx90Dd#HhBb><!\\{}[];");
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        switch (c.unicode()) {
        case '!':
            break; // blanks-first display: no counterpart, the text is the same
        case '>':
            p.qt += QLatin1Char('>');
            break;
        case '<':
            // "<>" ends case conversion, which Qt writes as '!'. Both characters are consumed
            // here, or the '>' would switch to upper case.
            if (i + 1 < mask.size() && mask.at(i + 1) == QLatin1Char('>')) {
                p.qt += QLatin1Char('!');
                ++i;
            } else {
                p.qt += QLatin1Char('<');
            }
            break;
        case 'L':
            p.qt += QLatin1Char('A');
            break;
        case 'l':
            p.qt += QLatin1Char('a');
            break;
        case 'A':
            p.qt += QLatin1Char('N');
            break;
        case 'a':
            p.qt += QLatin1Char('n');
            break;
        case 'C':
            p.qt += QLatin1Char('X');
            break;
        case 'c':
            p.qt += QLatin1Char('x');
            break;
        case '0':
            // The digit codes are swapped between the two notations: '0' is a required digit here
            // and '9' an optional one, the reverse of Qt.
            p.qt += QLatin1Char('9');
            break;
        case '9':
            p.qt += QLatin1Char('0');
            break;
        case '#':
            p.qt += QLatin1Char('#');
            break;
        case '_':
            p.qt += QLatin1Char(' ');
            break;
        case '\\':
            // A backslash at the very end has nothing to escape and is dropped.
            if (i + 1 < mask.size()) {
                ++i;
                const QChar lit = mask.at(i);
                if (qtSpecial.contains(lit)) {
                    p.qt += QLatin1Char('\\');
                }
                p.qt += lit;
            }
            break;
        default:
            // A letter that is plain text here may be a code in Qt: "H99" becomes "\H00".
            if (qtSpecial.contains(c)) {
                p.qt += QLatin1Char('\\');
            }
            p.qt += c;
        }
    }
    return p;
}

// Which display positions of a Qt mask take input.
QList<bool> inputPositions(const QString& qtMask)
{
    // One entry per display position, so the list can be indexed like displayText(): "\H00/0"
    // gives false, true, true, false, true. Case switches occupy no position and add no entry.
    QList<bool> out;
    static const QString inputs = QStringLiteral("AaNnXx90Dd#HhBb");
    for (int i = 0; i < qtMask.size(); ++i) {
        const QChar c = qtMask.at(i);
        if (c == QLatin1Char('>') || c == QLatin1Char('<') || c == QLatin1Char('!')) {
            continue;
        }
        if (c == QLatin1Char('\\')) {
            ++i;
            out << false;
            continue;
        }
        out << inputs.contains(c);
    }
    return out;
}

bool isEditKey(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) {
        return true;
    }
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut)) {
        return true;
    }
    // Arrow keys carry no text and Ctrl+C carries a control character, so neither counts as
    // editing.
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).isPrint();
}

} // namespace

TMaskEdit::TMaskEdit(QWidget* parent, const QString& name) : QLineEdit(parent), TWinControl(this)
{
    setObjectName(name);
    connect(this, &QLineEdit::textChanged, this, [this] {
        guard([this] {
            if (OnChange) {
                OnChange(this);
            }
        });
    });
}

QString TMaskEdit::toQtInputMask(const QString& editMask, bool* saveLiterals)
{
    if (editMask.isEmpty()) {
        if (saveLiterals) {
            *saveLiterals = true;
        }
        return {};
    }
    const ParsedMask p = parse(editMask);
    if (saveLiterals) {
        *saveLiterals = p.saveLiterals;
    }
    // A mask such as "!" translates to nothing and means no input mask; the flag has already been
    // reported by then.
    if (p.qt.isEmpty()) {
        return {};
    }
    return p.qt + QLatin1Char(';') + p.blank;
}

void TMaskEdit::SetEditMask(const QString& mask)
{
    if (mask == m_editMask) {
        return;
    }
    m_editMask = mask;
    // The flag is written while the argument is evaluated, before setInputMask runs, so an
    // OnChange handler set off by the new mask already reads Text() with the new flag.
    setInputMask(toQtInputMask(mask, &m_saveLiterals));
}

QString TMaskEdit::Text() const
{
    return maskedText(this, m_saveLiterals);
}

QString TMaskEdit::maskedText(const QLineEdit* edit, bool m_saveLiterals)
{
    const QString mask = edit->inputMask();
    if (mask.isEmpty()) {
        return edit->text();
    }
    // Qt leaves the ";blank" part out of inputMask() when the blank is a space.
    const int semi = mask.lastIndexOf(QLatin1Char(';'));
    const QString qtMask = semi >= 0 ? mask.left(semi) : mask;
    const QChar blank = (semi >= 0 && semi + 1 < mask.size()) ? mask.at(semi + 1) : QLatin1Char(' ');
    // displayText() keeps blanks and literals in place, whereas text() drops the blanks and would
    // no longer line up with the mask positions.
    const QString shown = edit->displayText();
    const QList<bool> inputs = inputPositions(qtMask);
    QString out;
    for (int i = 0; i < shown.size() && i < inputs.size(); ++i) {
        if (inputs[i]) {
            if (shown.at(i) != blank) {
                out += shown.at(i);
            } else if (m_saveLiterals) {
                // A space holds the place of a missing character: "12/__/____" reads as "12/  /
                // " with literals and as "12" without.
                out += QLatin1Char(' ');
            }
        } else if (m_saveLiterals) {
            out += shown.at(i);
        }
    }
    if (!m_saveLiterals) {
        return out.trimmed();
    }
    // With literals: a mask left blank reads as empty.
    bool anyInput = false;
    // The output can't be tested for emptiness, since an untouched date mask still yields its
    // slashes and spaces.
    for (int i = 0; i < shown.size() && i < inputs.size(); ++i) {
        if (inputs[i] && shown.at(i) != blank) {
            anyInput = true;
        }
    }
    return anyInput ? out : QString();
}

void TMaskEdit::SetText(const QString& text)
{
    // A display that already shows the text is left alone: laying it out again is the cost.
    if (isReadOnly() && text == this->text()) {
        return;
    }
    setText(text);
}

void TMaskEdit::SetColor(const QColor& background)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, background);
    setPalette(pal);
}

QColor TMaskEdit::clInfoBk()
{
    return QColor(255, 255, 225);
}

QColor TMaskEdit::clWindow()
{
    return QColor(Qt::white);
}

void TMaskEdit::keyPressEvent(QKeyEvent* event)
{
    QChar ch;
    if (!fireKeyEvents(this, event, OnKeyDown, OnKeyPress, &ch)) {
        event->accept();
        return;
    }
    const QString original = event->text();
    // The event can't be altered, so a copy with the same key and modifiers carries the new
    // character, and beforeEditKey judges that copy rather than the key typed.
    if (!ch.isNull() && original.size() == 1 && ch != original.at(0)) {
        // OnKeyPress replaced the character.
        QKeyEvent replaced(event->type(), event->key(), event->modifiers(), QString(ch));
        if (isEditKey(&replaced) && (isReadOnly() || !beforeEditKey(&replaced))) {
            return;
        }
        QLineEdit::keyPressEvent(&replaced);
        return;
    }
    // In a read-only edit the hook is skipped and QLineEdit itself refuses the change, while
    // copying and cursor keys still work.
    if (isEditKey(event) && !isReadOnly() && !beforeEditKey(event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TMaskEdit::focusInEvent(QFocusEvent* event)
{
    // The base class goes first because it may move the cursor, which would drop a selection made
    // earlier.
    QLineEdit::focusInEvent(event);
    // Entered by the keyboard or by the program, the text is selected (the class library's
    // AutoSelect): the first key replaces it from the mask's first position. A click places
    // the cursor where it was pressed.
    const Qt::FocusReason r = event->reason();
    if (r != Qt::MouseFocusReason && r != Qt::PopupFocusReason && r != Qt::MenuBarFocusReason) {
        selectAll();
    }
}

void TMaskEdit::mousePressEvent(QMouseEvent* event)
{
    // The cursor is already placed when OnClick runs, which happens on the press, not the release.
    QLineEdit::mousePressEvent(event);
    guard([this] {
        if (OnClick) {
            OnClick(this);
        }
    });
}

} // namespace classlib
