/*
 * Binds a masked line edit to one field through m_link, whose callbacks load the field's text or
 * write the typed text back. Typing sets m_modified; a successful updateRecord clears it, and so
 * does load, which replaces the text. m_loading is raised while the text is being set or the field
 * written, so a record notification arriving then does not reload the edit.
 */
#include "TDBEdit.h"

#include "Guard.h"

#include <QKeyEvent>

namespace classlib {

TDBEdit::TDBEdit(QWidget* parent, const QString& name) : TMaskEdit(parent, name)
{
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!m_loading) {
            m_modified = true;
        }
    });
    m_link.OnDataSetChanged = [this] { load(); };
    m_link.OnRecordChanged = [this](TField* field) { recordChanged(field); };
    m_link.OnStateChanged = [this] { stateChanged(); };
    m_link.OnUpdateRecord = [this] { updateRecord(); };
    m_link.OnFocusControl = [this](TField* field) { return focusControl(field); };
}

TDBEdit::~TDBEdit() = default;

void TDBEdit::SetDataSource(TDataSource* source)
{
    if (m_link.SetDataSource(source)) {
        load();
    }
}

void TDBEdit::SetDataField(const QString& fieldName)
{
    m_link.SetFieldName(fieldName);
    load();
}

void TDBEdit::load()
{
    m_loading = true;
    TField* f = Field();
    QString text;
    if (f) {
        if (!f->EditMask.isEmpty()) {
            // The field's mask comes first; its size limits the length only when the edit has no
            // mask of its own.
            SetEditMask(f->EditMask);
        } else if (f->DataType() == TFieldType::String && f->Size() > 0 && EditMask().isEmpty()) {
            SetMaxLength(f->Size());
        }
        try {
            if (f->DataSet()->Active() && !f->DataSet()->IsEmpty()) {
                text = hasFocus() ? f->EditText() : f->DisplayText();
            } else if (f->DataSet()->State() == TDataSetState::Insert) {
                text = hasFocus() ? f->EditText() : f->DisplayText();
            }
        } catch (...) {
            text.clear(); // a set without a current row shows nothing
        }
    }
    SetText(text);
    m_modified = false;
    m_loading = false;
}

void TDBEdit::DoEnter()
{
    // load would drop typed text, so only an unmodified edit switches to the edit form here.
    if (!m_modified) {
        // Entered by the keyboard the text is selected; it stays so once the edit form is shown.
        const bool selected = !text().isEmpty() && selectedText() == text();
        load();
        if (selected) {
            selectAll();
        }
    }
    TMaskEdit::DoEnter();
}

void TDBEdit::DoExit()
{
    // An exception from the field skips the rest of the exit and leaves m_modified set, so the
    // typed text is still pending.
    updateRecord();
    TMaskEdit::DoExit();
    if (!m_modified) {
        m_loading = true;
        // Leaving shows the display form of the value.
        if (TField* f = Field()) {
            try {
                SetText(f->DisplayText());
            } catch (...) {
            }
        }
        m_loading = false;
    }
}

void TDBEdit::recordChanged(TField* field)
{
    if (m_loading) {
        return;
    }
    // A null field means that the whole record may have changed.
    if (!field || field == Field()) {
        load();
    }
}

void TDBEdit::stateChanged()
{
    // Once the set is out of Edit and Insert the field's value is shown again and text not yet
    // written is dropped.
    if (TDataSource* source = m_link.DataSource();
        source && source->State() != TDataSetState::Edit && source->State() != TDataSetState::Insert) {
        load();
    }
}

void TDBEdit::updateRecord()
{
    TField* f = Field();
    if (!m_modified || !f) {
        return;
    }
    m_loading = true;
    try {
        f->SetText(Text());
    } catch (...) {
        // Lowered on this path too, otherwise recordChanged would ignore later notifications.
        m_loading = false;
        throw;
    }
    m_loading = false;
    m_modified = false;
}

bool TDBEdit::focusControl(TField* field)
{
    if (!field || field != Field()) {
        return false;
    }
    return SetFocus();
}

// Decides whether a key may act on the text. An unbound edit takes it, a read-only field refuses
// it, and a set outside Edit and Insert is first put into Edit; ok becomes true only when Edit
// returns without throwing.
bool TDBEdit::beforeEditKey(QKeyEvent* event)
{
    TField* f = Field();
    if (!f) {
        return true;
    }
    if (f->ReadOnly) {
        return false;
    }
    TClientDataSet* ds = f->DataSet();
    if (ds->State() == TDataSetState::Edit || ds->State() == TDataSetState::Insert) {
        return true;
    }
    const int cursor = cursorPosition();
    const int selStart = selectionStart();
    const int selLength = selectionLength();
    bool ok = false;
    guard([&] {
        ds->Edit();
        ok = true;
    });
    if (ok) {
        // Edit may have reloaded the text; the key applies to the value being edited, where
        // the cursor and the selection were (a paste over the selected code replaces it).
        m_modified = false;
        // selectionStart() is -1 when nothing is selected; then only the cursor is put back.
        if (selStart >= 0) {
            setSelection(selStart, selLength);
        } else {
            setCursorPosition(cursor);
        }
    }
    return ok;
}

} // namespace classlib
