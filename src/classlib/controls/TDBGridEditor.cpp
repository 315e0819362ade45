/*
 * Runs the cell editor laid over the selected cell: a line edit or, for a column with a pick list,
 * an editable combo box. openEditor builds the widget and loads the field's EditText, beginEdit
 * puts the set into edit before a change, commitEditor writes the text to the field and
 * closeEditor drops the widget without writing. Whoever wants to keep the text must therefore
 * commit before closing. The members editor, line and combo describe one widget and are cleared
 * together; with a pick list, line is the combo's own line edit. placeOverlays fits the editor and
 * the ellipsis button to the cell.
 */
#include "TDBGridImpl.h"

#include "Guard.h"
#include "TMaskEdit.h"

#include <QApplication>
#include <QHeaderView>
#include <algorithm>

namespace classlib {

QString TDBGrid::Impl::editorText() const
{
    if (!line) {
        return {};
    }
    return TMaskEdit::maskedText(line, editorSaveLiterals);
}

void TDBGrid::Impl::commitEditor()
{
    if (!editorOpen() || !editorModified) {
        return;
    }
    TField* f = field();
    if (!f || !beginEdit()) {
        return;
    }
    f->SetText(editorText());
    // Cleared after SetText has returned: when the field throws, the text still counts as changed
    // and a later commit tries again.
    editorModified = false;
}

bool TDBGrid::Impl::beginEdit()
{
    if (editing()) {
        return true;
    }
    TClientDataSet* s = ds();
    if (!s || !s->Active()) {
        return false;
    }
    // Taken before Edit, which may reload the text. selectionStart is -1 without a selection, and
    // then the bare cursor position is restored instead.
    const int cursor = line ? line->cursorPosition() : 0;
    const int selStart = line ? line->selectionStart() : -1;
    const int selLength = line ? line->selectionLength() : 0;
    const QString text = line ? line->text() : QString();
    const bool modified = editorModified;
    s->Edit();
    if (!editing()) {
        return false;
    }
    if (line && editor) {
        // Edit may have shown the field's text again; the change applies to what is shown.
        if (line->text() != text) {
            line->setText(text);
        }
        if (selStart >= 0) {
            line->setSelection(selStart, selLength);
        } else {
            line->setCursorPosition(cursor);
        }
        editorModified = modified;
    }
    return true;
}

void TDBGrid::Impl::pasteText()
{
    // Read before openEditor, after which the editor is open either way and the cell's old text
    // could no longer be told from text being edited.
    const bool wasOpen = editorOpen();
    if (!openEditor(!wasOpen) || !line || !beginEdit()) {
        return;
    }
    if (!wasOpen) {
        line->setText(QString());
        line->setCursorPosition(0);
    }
    line->paste();
    editorModified = true;
}

void TDBGrid::Impl::closeEditor()
{
    if (!editor) {
        return;
    }
    // The members are cleared before the focus moves and the widget hides, so code run by those
    // steps already finds the editor closed.
    QWidget* e = editor;
    editor = nullptr;
    line = nullptr;
    combo = nullptr;
    editorModified = false;
    if (e->hasFocus() || e->isAncestorOf(QApplication::focusWidget())) {
        g->setFocus(Qt::OtherFocusReason);
    }
    e->removeEventFilter(g);
    e->hide();
    // Deleted later because Escape or Enter in the editor leads here while the editor's own key
    // event is still being delivered.
    e->deleteLater();
    placeOverlays();
}

// Opens the cell editor on the selected cell, putting the set into Edit. May throw.
bool TDBGrid::Impl::openEditor(bool selectAll)
{
    if (editorOpen()) {
        return true;
    }
    if (!canEditColumn()) {
        return false;
    }
    TClientDataSet* s = ds();
    if (cur() < 0 && !editing()) {
        s->Edit(); // on an empty set it inserts: the row the editor is shown on
    }
    // Asked again, as the Edit above may have changed both answers.
    if (cur() < 0 || !canEditColumn()) {
        return false;
    }
    TColumn* c = column();
    TField* f = field();
    QWidget* parent = g->viewport();
    if (!c->PickList().isEmpty()) {
        combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->addItems(c->PickList());
        combo->setInsertPolicy(QComboBox::NoInsert);
        line = combo->lineEdit();
        editor = combo;
        QObject::connect(combo, &QComboBox::activated, g,
                         [this](int index) { guard([this, index] { pickItem(index); }); });
    } else {
        line = new QLineEdit(parent);
        editor = line;
        if (!f->EditMask.isEmpty()) {
            line->setInputMask(TMaskEdit::toQtInputMask(f->EditMask, &editorSaveLiterals));
        } else {
            // Without a mask the text is taken as typed, and a Size of 10 stops typing at ten
            // characters; a Size of 0 sets no limit.
            editorSaveLiterals = true;
            if (f->DataType() == TFieldType::String && f->Size() > 0) {
                line->setMaxLength(f->Size());
            }
        }
    }
    editor->setObjectName(g->objectName() + QStringLiteral("Editor"));
    line->setFrame(false);
    line->setText(f->EditText());
    if (combo) {
        // A text missing from the list gives index -1, which blanks the edit line, so the field's
        // text is put back after it.
        combo->setCurrentIndex(combo->findText(f->EditText()));
        combo->setEditText(f->EditText());
    }
    editorModified = false;
    // textEdited comes from the user's changes and not from setText, so code that sets a new text
    // must raise editorModified itself.
    QObject::connect(line, &QLineEdit::textEdited, g, [this] {
        editorModified = true;
        // A change that came by no key (the editor's context menu, the mouse's paste).
        if (!editing()) {
            guard([this] { beginEdit(); });
        }
    });
    line->installEventFilter(g);
    if (combo) {
        combo->installEventFilter(g);
    }
    placeOverlays();
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    if (selectAll) {
        line->selectAll();
    } else {
        line->deselect();
        line->end(false);
    }
    return true;
}

void TDBGrid::Impl::pickItem(int index)
{
    if (!combo || index < 0) {
        return;
    }
    const QString text = combo->itemText(index);
    if (!beginEdit()) {
        return;
    }
    line->setText(text);
    editorModified = true;
    // A pick is written at once. The text is then read back, so the editor shows the value as the
    // field gives it.
    commitEditor();
    if (TField* f = field(); f && line) {
        line->setText(f->EditText());
    }
}

void TDBGrid::Impl::placeOverlays()
{
    const int row = cur();
    TColumn* c = column();
    QRect rect;
    if (row >= 0 && c && g->m_col < model->columnCount({})) {
        rect = g->visualRect(model->index(row, g->m_col));
    }
    const bool showButton = rect.isValid() && c && c->ButtonStyle() == TColumnButtonStyle::cbsEllipsis;
    const int bw = showButton ? g->EllipsisWidth() : 0;
    if (showButton) {
        // right() is the last pixel inside the cell, hence the + 1: a cell from x 100 to 199 with
        // a 22 wide button puts it at 178, and the editor ends at 177.
        ellipsis->setGeometry(rect.right() - bw + 1, rect.top(), bw, rect.height());
        ellipsis->show();
        ellipsis->raise();
    } else {
        ellipsis->hide();
    }
    if (editor) {
        if (rect.isValid()) {
            editor->setGeometry(rect.adjusted(0, 0, -bw, 0));
        } else {
            editor->hide();
        }
    }
}

int TDBGrid::EllipsisWidth() const
{
    // Follows the row height up to a limit: rows of 17 give 19, rows of 24 give 22.
    return std::min(verticalHeader()->defaultSectionSize() + 2, 22);
}

bool TDBGrid::EditorMode() const
{
    return d->editorOpen();
}

void TDBGrid::SetEditorMode(bool on)
{
    guard([&] {
        if (on) {
            d->openEditor(true);
        } else {
            // Committing comes first because closing discards the text; a commit that throws skips
            // the close and leaves the editor open.
            d->commitEditor();
            d->closeEditor();
        }
    });
}

QString TDBGrid::EditorText() const
{
    if (d->editorOpen()) {
        return d->editorText();
    }
    TField* f = d->field();
    TClientDataSet* s = DataSet();
    if (!f || !s || d->cur() < 0) {
        return {};
    }
    try {
        return f->EditText();
    } catch (...) {
        return {};
    }
}

// Changes the editor's text and leaves the field alone until the next commitEditor.
void TDBGrid::SetEditorText(const QString& text)
{
    guard([&] {
        if (!d->openEditor(true) || !d->line || !d->beginEdit()) {
            return;
        }
        d->line->setText(text);
        d->editorModified = true;
    });
}

QWidget* TDBGrid::Editor() const
{
    return d->editor;
}

void TDBGrid::EditButtonClick()
{
    guard([&] {
        if (OnEditButtonClick) {
            OnEditButtonClick(this);
        }
    });
}

} // namespace classlib
