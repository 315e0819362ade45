/*
 * Decides what a key does in the grid, whether it reaches the grid itself (keyPressEvent) or its
 * open editor (eventFilter). Both sort the key with the same tests, page keys first, then
 * Alt+Down, then navigation keys, and both offer a navigation key to OnKeyDown before navigate
 * carries it out. A character typed with no editor open goes to typeChar, which opens one and
 * sends the key on to it. The flags forwarding and replacingKey mark events sent from here, so
 * that they are not handled a second time.
 */
#include "TDBGridImpl.h"

#include "Dialogs.h"
#include "Events.h"
#include "Guard.h"
#include "TForm.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <algorithm>

namespace classlib {

// One row less than fits, so a page move keeps a row of the old page in view: a height of 200 with
// rows of 20 gives 9. The result is at least 1, and the inner max keeps a zero row height from
// dividing.
int TDBGrid::Impl::pageRows() const
{
    const int h = g->verticalHeader()->defaultSectionSize();
    return std::max(1, g->viewport()->height() / std::max(1, h) - 1);
}

// Keys the grid takes even from an open editor. Left, Right, Home and End are absent, so the
// editor keeps them for its cursor. An open pick list keeps the arrows, Escape and Enter for
// itself. Plain Delete edits text, while Ctrl+Delete is the row command.
bool TDBGrid::Impl::isNavKey(QKeyEvent* e, bool comboOpen)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_F2:
    case Qt::Key_Insert:
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return !comboOpen;
    case Qt::Key_Delete:
        return ctrl;
    default:
        return false;
    }
}

// eventFilter asks this to put the set into edit before the editor sees the key; cursor moves and
// copying leave the set browsing.
bool TDBGrid::Impl::changesText(QKeyEvent* e)
{
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo)
        || e->matches(QKeySequence::Redo)) {
        return true;
    }
    if ((e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) && !(e->modifiers() & Qt::ControlModifier)) {
        return true;
    }
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// Must be asked before isNavKey, which also claims Tab and the page keys whatever their modifiers.
bool TDBGrid::Impl::isPageKey(QKeyEvent* e)
{
    if (!(e->modifiers() & Qt::ControlModifier)) {
        return false;
    }
    const int k = e->key();
    return k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_PageUp || k == Qt::Key_PageDown;
}

bool TDBGrid::Impl::dropDown(QKeyEvent* e)
{
    if (e->key() != Qt::Key_Down || !(e->modifiers() & Qt::AltModifier)) {
        return false;
    }
    TColumn* c = column();
    if (c && !c->PickList().isEmpty() && openEditor(true) && combo) {
        combo->showPopup();
    }
    return true; // never a row move
}

void TDBGrid::Impl::nextControl(bool forward)
{
    if (TForm* form = g->Form()) {
        form->SelectNext(forward);
    }
}

// The grid's own keys (navigation and row commands). May throw.
void TDBGrid::Impl::navigate(QKeyEvent* e)
{
    TClientDataSet* s = ds();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const int row = cur();
    switch (e->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // Going back may arrive as Backtab or as Tab with Shift, so both count.
        const bool forward = e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier);
        if (!g->m_options.testFlag(dgTabs)) {
            nextControl(forward);
            return;
        }
        const int col = nextVisibleColumn(g->m_col, forward ? 1 : -1);
        // No visible column is left in that direction: the focus leaves the grid instead of
        // wrapping to another row.
        if (col < 0) {
            nextControl(forward);
        } else {
            goTo(row, col);
        }
        return;
    }
    case Qt::Key_Up:
        if (row > 0) {
            goTo(row - 1, g->m_col);
        } else if (s && s->State() == TDataSetState::Insert && !s->Modified()) {
            commitEditor();
            s->CheckBrowseMode();
        }
        return;
    case Qt::Key_Down:
        if (!s || !s->Active()) {
            return;
        }
        // Rows count from 0, so with 5 records row 4 is the last and Down there appends. An
        // inserted row still unmodified blocks this, or repeated Down keys would pile up empty
        // rows.
        if (row >= 0 && row < s->RecordCount() - 1) {
            goTo(row + 1, g->m_col);
        } else if (g->Editing() && !g->m_readOnly && !(s->State() == TDataSetState::Insert && !s->Modified())) {
            // The editor's text must reach the field before CheckBrowseMode ends the edit, or it
            // would be left out of the record.
            commitEditor();
            s->CheckBrowseMode();
            s->Append();
        }
        return;
    case Qt::Key_PageUp:
        // Clamped to the first row: from row 3 with a page of 9 it goes to 0. Page Down is held to
        // the last row in the same way.
        goTo(std::max(0, row - pageRows()), g->m_col);
        return;
    case Qt::Key_PageDown:
        if (s) {
            goTo(std::min(s->RecordCount() - 1, row + pageRows()), g->m_col);
        }
        return;
    case Qt::Key_Escape:
        // Closing without a commit drops the typed text; Cancel then takes back what the fields
        // had already received.
        closeEditor();
        if (editing()) {
            s->Cancel();
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Ctrl+Enter stands for a click on the ellipsis button. Otherwise Enter toggles the
        // editor, writing its text on the way out.
        if (ctrl && column() && column()->ButtonStyle() == TColumnButtonStyle::cbsEllipsis) {
            g->EditButtonClick();
        } else if (editorOpen()) {
            commitEditor();
            closeEditor();
        } else {
            openEditor(true);
        }
        return;
    case Qt::Key_F2:
        openEditor(true);
        return;
    case Qt::Key_Insert:
        if (s && s->Active() && g->Editing() && !g->m_readOnly) {
            commitEditor();
            s->CheckBrowseMode();
            s->Insert();
        }
        return;
    case Qt::Key_Delete:
        // An empty set still passes while editing, so a row being inserted into it can be deleted.
        if (!s || !s->Active() || (s->IsEmpty() && !editing()) || !g->Editing() || g->m_readOnly) {
            return;
        }
        if (g->m_options.testFlag(dgConfirmDelete)
            && dialogs().MessageDlg(QStringLiteral("Excluir registro?"), TMsgDlgType::mtConfirmation, mbYes | mbNo)
                   != mrYes) {
            return;
        }
        // No commit here, since the text belongs to the row about to go.
        closeEditor();
        s->Delete();
        return;
    default:
        return;
    }
}

// A character typed on the grid itself (no editor open): OnKeyPress first, then editing.
void TDBGrid::Impl::typeChar(QKeyEvent* e)
{
    QChar c = e->text().at(0);
    if (g->OnKeyPress) {
        g->OnKeyPress(g, c);
    }
    // Tested after the handler, which may have changed the character or set it to null to stop the
    // key. A control character such as Backspace (8) also reaches the handler but opens no editor.
    if (c.isNull() || !c.isPrint()) {
        return;
    }
    if (!openEditor(false) || !beginEdit()) {
        return;
    }
    if (line) {
        // The key replaces the cell's text; with a mask it lands in the first position.
        line->setText(QString());
        line->setCursorPosition(0);
        QKeyEvent typed(QEvent::KeyPress, e->key(), e->modifiers(), QString(c));
        // Lets the key pass eventFilter untouched; otherwise OnKeyPress would fire twice for one
        // key.
        replacingKey = true;
        QApplication::sendEvent(line, &typed);
        replacingKey = false;
        // Set by hand because the old text is already cleared, even if the mask then refuses the
        // character.
        editorModified = true;
    }
}

void TDBGrid::keyPressEvent(QKeyEvent* event)
{
    if (Impl::isPageKey(event)) {
        event->ignore(); // the page control's: changes the page
        return;
    }
    event->accept();
    guard([&] {
        if (d->dropDown(event)) {
            return;
        }
        const bool nav = Impl::isNavKey(event, d->comboOpen());
        if (d->editorOpen() && !nav) {
            if (d->forwarding) {
                event->ignore(); // the editor left it (a lone modifier, ...): it goes on up
                return;
            }
            // Keys sent to the grid while its editor is open are the editor's.
            struct Forwarding {
                // Reset on leaving the block, also by an exception. While it is set, a key the
                // editor ignored and Qt passed back up is not sent down again, which would loop.
                bool& on;
                ~Forwarding() { on = false; }
            } forwarding{d->forwarding = true};
            QApplication::sendEvent(d->line ? static_cast<QWidget*>(d->line) : d->editor, event);
            return;
        }
        if (OnKeyDown) {
            int key = virtualKeyFromQt(event->key());
            // A key without a virtual code skips the handler; a handler that sets key to 0 ends
            // the handling.
            if (key != 0) {
                OnKeyDown(this, key, event->modifiers());
                if (key == 0) {
                    return;
                }
            }
        }
        if (nav) {
            d->navigate(event);
            return;
        }
        const int row = d->cur();
        switch (event->key()) {
        case Qt::Key_Left:
            if (int c = d->nextVisibleColumn(m_col, -1); c >= 0) {
                d->goTo(row, c);
            }
            return;
        case Qt::Key_Right:
            if (int c = d->nextVisibleColumn(m_col, 1); c >= 0) {
                d->goTo(row, c);
            }
            return;
        case Qt::Key_Home:
            if (event->modifiers() & Qt::ControlModifier) {
                d->goTo(0, m_col);
            } else if (int c = d->nextVisibleColumn(-1, 1); c >= 0) {
                d->goTo(row, c);
            }
            return;
        case Qt::Key_End:
            if (event->modifiers() & Qt::ControlModifier) {
                if (TClientDataSet* s = DataSet()) {
                    d->goTo(s->RecordCount() - 1, m_col);
                }
            } else if (int c = d->nextVisibleColumn(ColumnCount(), -1); c >= 0) {
                d->goTo(row, c);
            }
            return;
        default:
            break;
        }
        if (event->matches(QKeySequence::Paste)) {
            d->pasteText();
            return;
        }
        const QString text = event->text();
        if (!text.isEmpty()
            && (text.at(0).isPrint() || text.at(0) == QLatin1Char('\r') || text.at(0) == QChar(27)
                || text.at(0) == QChar(8))) {
            d->typeChar(event);
        }
    });
}

// Returning true keeps the key from the editor, false lets the editor have it. With no editor
// open, line and combo are null and the event goes to the base class.
bool TDBGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || (watched != d->line && watched != d->combo) || d->replacingKey) {
        return QTableView::eventFilter(watched, event);
    }
    auto* ke = static_cast<QKeyEvent*>(event);
    if (watched == d->combo && d->line) {
        return false; // its line edit sees the key
    }
    if (Impl::isPageKey(ke)) {
        return false; // the editor leaves it to the grid, which leaves it to the page control
    }
    if (ke->key() == Qt::Key_Down && (ke->modifiers() & Qt::AltModifier)) {
        guard([&] { d->dropDown(ke); });
        return true;
    }
    if (Impl::isNavKey(ke, d->comboOpen())) {
        guard([&] {
            if (OnKeyDown) {
                int key = virtualKeyFromQt(ke->key());
                OnKeyDown(this, key, ke->modifiers());
                if (key == 0) {
                    return;
                }
            }
            d->navigate(ke);
        });
        return true;
    }
    if (Impl::changesText(ke)) {
        // Stays false when beginEdit throws inside the guard, so the key is dropped in that case
        // as well.
        bool editing = false;
        guard([&] { editing = d->beginEdit(); });
        if (!editing) {
            return true; // the set cannot be edited: the key changes nothing
        }
    }
    QChar ch;
    if (!fireKeyEvents(this, ke, OnKeyDown, OnKeyPress, &ch)) {
        return true;
    }
    const QString original = ke->text();
    // The handler put another character in place of the typed one: for an "a" turned into "A", the
    // editor is sent the "A" and the original event is eaten.
    if (!ch.isNull() && original.size() == 1 && ch != original.at(0) && d->line) {
        QKeyEvent replaced(QEvent::KeyPress, ke->key(), ke->modifiers(), QString(ch));
        d->replacingKey = true;
        QApplication::sendEvent(d->line, &replaced);
        d->replacingKey = false;
        d->editorModified = true;
        return true;
    }
    return false;
}

} // namespace classlib
