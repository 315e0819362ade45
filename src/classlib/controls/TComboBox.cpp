/*
 * Adapts QComboBox to Items, ItemIndex and Text and reports OnChange under the guard. The setters
 * raise m_programmatic around their Qt calls, because currentIndexChanged is emitted during those
 * calls and its handler tests the flag.
 */
#include "TComboBox.h"

#include "Guard.h"

#include <QKeyEvent>

namespace classlib {

TComboBox::TComboBox(QWidget* parent, const QString& name) : QComboBox(parent), TWinControl(this)
{
    setObjectName(name);
    setEditable(false);
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (m_programmatic) {
            return;
        }
        guard([this] {
            if (OnChange) {
                OnChange(this);
            }
        });
    });
}

QStringList TComboBox::Items() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i) {
        out << itemText(i);
    }
    return out;
}

void TComboBox::SetItems(const QStringList& items)
{
    m_programmatic = true;
    clear();
    addItems(items);
    // Adding items to an empty box selects the first one; this goes back to no selection.
    setCurrentIndex(-1);
    m_programmatic = false;
}

void TComboBox::SetItemIndex(int index)
{
    m_programmatic = true;
    setCurrentIndex(index);
    m_programmatic = false;
}

void TComboBox::SetText(const QString& text)
{
    m_programmatic = true;
    const int idx = findText(text);
    if (isEditable()) {
        setEditText(text);
    } else {
        // findText gives -1 for a text that is not in the list, which clears the selection.
        setCurrentIndex(idx);
    }
    m_programmatic = false;
}

void TComboBox::SetStyle(TComboBoxStyle style)
{
    m_programmatic = true;
    setEditable(style == csDropDown);
    m_programmatic = false;
}

void TComboBox::keyPressEvent(QKeyEvent* event)
{
    if (!fireKeyEvents(this, event, OnKeyDown, OnKeyPress)) {
        // Accepted so that a key consumed by the handlers does not travel on to the parent widget.
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

} // namespace classlib
