#pragma once

#include "DBGridModel.h"
#include "TDBGrid.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

class QKeyEvent;

namespace classlib {

// State and helpers of TDBGrid, shared by its implementation files (private to TDBGrid).
struct TDBGrid::Impl {
    TDBGrid* g;
    DBGridModel* model;
    QToolButton* ellipsis;
    QWidget* editor = nullptr; // QLineEdit or QComboBox
    QLineEdit* line = nullptr; // the editor's line edit
    QComboBox* combo = nullptr;
    bool editorSaveLiterals = true;
    bool editorModified = false;
    bool autoColumns = true;
    bool syncing = false;
    bool pending = false;
    bool replacingKey = false;
    bool forwarding = false; // a key of the grid is being handed to the open editor

    explicit Impl(TDBGrid* grid) : g(grid), model(new DBGridModel(grid)), ellipsis(new QToolButton(grid->viewport())) {}

    TClientDataSet* ds() const { return g->DataSet(); }
    int cur() const
    {
        TClientDataSet* s = ds();
        return s && s->Active() ? s->currentVisibleRow() : -1;
    }
    TColumn* column() const { return g->Column(g->m_col); }
    TField* field() const
    {
        TColumn* c = column();
        return c ? c->Field() : nullptr;
    }
    bool editing() const
    {
        TClientDataSet* s = ds();
        return s && (s->State() == TDataSetState::Edit || s->State() == TDataSetState::Insert);
    }
    bool canEditColumn() const
    {
        TColumn* c = column();
        TField* f = field();
        return g->Editing() && !g->m_readOnly && c && !c->ReadOnly() && f && !f->ReadOnly;
    }
    bool editorOpen() const { return editor != nullptr; }
    bool comboOpen() const { return combo && combo->view() && combo->view()->isVisible(); }

    // Cell editor and ellipsis button (TDBGridEditor.cpp).
    QString editorText() const;
    void commitEditor();
    void closeEditor();
    // Shows the editor on the current cell; the set goes into edit only with the first change
    // (beginEdit), except on an empty set, where there is no row to show it on. May throw.
    bool openEditor(bool selectAll);
    // Puts the set into edit before a change of the editor's text; the editor keeps its text,
    // cursor and selection. False when the set stays browsing. May throw.
    bool beginEdit();
    // The text pasted into the cell as typed text is: the editor opened (replacing the cell's
    // text when it was closed), the set put into edit.
    void pasteText();
    void pickItem(int index);
    void placeOverlays();

    // Current cell and rows (TDBGrid.cpp).
    void syncCurrent();
    void refresh();
    void goTo(int row, int col);

    // Columns (TDBGridColumns.cpp).
    void rebuildAutoColumns();
    void applyColumns();
    int nextVisibleColumn(int from, int step) const;

    // Keyboard (TDBGridKeys.cpp).
    int pageRows() const;
    static bool isNavKey(QKeyEvent* e, bool comboOpen);
    static bool changesText(QKeyEvent* e); // a key that changes an editor's text
    static bool isPageKey(QKeyEvent* e);   // Ctrl+Tab, Ctrl+PageDown, ...: the page control's
    bool dropDown(QKeyEvent* e);           // Alt+Down: opens the pick list; true when it was the key
    void nextControl(bool forward);
    void navigate(QKeyEvent* e);
    void typeChar(QKeyEvent* e);
};

} // namespace classlib
