#pragma once

#include "ClientDataSet.h"
#include "TColumn.h"
#include "TWinControl.h"

#include <QFlags>
#include <QPointer>
#include <QTableView>
#include <memory>
#include <vector>

namespace classlib {

enum TDBGridOption {
    dgEditing = 0x1,
    dgAlwaysShowSelection = 0x2,
    dgCancelOnExit = 0x4,
    dgConfirmDelete = 0x8,
    dgTabs = 0x10,
    dgTitles = 0x20,
    dgColumnResize = 0x40,
    dgColLines = 0x80,
    dgRowLines = 0x100,
};
Q_DECLARE_FLAGS(TDBGridOptions, TDBGridOption)

// Data-aware grid over a TDataSource: rows in the set's visible order, the current row is
// the set's. Moving to another row writes the cell editor and posts the row first
// (CheckBrowseMode; an exception keeps the row); leaving a column writes the cell editor
// (Field->SetText) and runs OnColExit (an exception keeps the column). Typing a character
// or F2 starts editing (the set goes to Edit when the column can be edited); the character
// passes through OnKeyPress first. Down on the last row appends (unless the row is an
// untouched insert), Insert inserts, Ctrl+Delete deletes (asking "Excluir registro?" with
// dgConfirmDelete), Esc cancels. Losing the focus with dgCancelOnExit cancels an untouched
// insert. Cell editors: a line edit with the field's EditMask, a combo for a PickList, and a
// "..." button for cbsEllipsis that fires OnEditButtonClick.
class TDBGrid : public QTableView, public TWinControl, public TDataLink {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr, const QString& name = {});
    ~TDBGrid() override;

    TDataSource* DataSource() const { return m_source; }
    void SetDataSource(TDataSource* source);
    TClientDataSet* DataSet() const;

    // Columns: when none are added the grid shows every visible field of the set.
    TColumn* AddColumn(const QString& fieldName, int width = -1);
    const std::vector<std::unique_ptr<TColumn>>& Columns() const { return m_columns; }
    int ColumnCount() const { return int(m_columns.size()); }
    TColumn* Column(int index) const;
    TColumn* ColumnByFieldName(const QString& fieldName) const; // nullptr when absent
    void ClearColumns();

    TDBGridOptions Options() const { return m_options; }
    void SetOptions(TDBGridOptions options);
    bool Editing() const { return m_options.testFlag(dgEditing); }
    void SetEditing(bool on);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; }

    TField* SelectedField() const;
    int SelectedIndex() const { return m_col; } // index in Columns()
    // Moves to another column as the user would (cell editor written, OnColExit, OnColEnter);
    // false on a veto.
    bool SetSelectedIndex(int index);
    bool SetSelectedField(TField* field);

    bool EditorMode() const;                 // the cell editor is open
    void SetEditorMode(bool on);             // opens (putting the set into Edit) or closes, writing it
    QString EditorText() const;              // the open editor's text, else the selected cell's edit text
    void SetEditorText(const QString& text); // as if typed (opens the editor)
    QWidget* Editor() const;                 // the open editor's widget (line edit or combo), or nullptr
    int EllipsisWidth() const;               // of the "..." button, which the cell editor leaves free
    // Runs the ellipsis button of the selected column.
    void EditButtonClick();

    // Selects the field's column and focuses the grid.
    void FocusControl(TField* field);

    TNotifyEvent OnColEnter;
    TNotifyEvent OnColExit;
    TNotifyEvent OnEditButtonClick;
    TNotifyEvent OnDblClick;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyDown;

    // TWinControl
    void DoEnter() override;
    void DoExit() override;

    // TDataLink
    void dataSetChanged() override;
    void recordChanged(TField* field) override;
    void stateChanged() override;
    void updateRecord() override;
    bool focusControl(TField* field) override;

    void columnsChanged(); // used by TColumn

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Impl;
    friend struct Impl;
    std::unique_ptr<Impl> d;
    QPointer<TDataSource> m_source;
    std::vector<std::unique_ptr<TColumn>> m_columns;
    TDBGridOptions m_options;
    bool m_readOnly = false;
    int m_col = 0;
};

} // namespace classlib

Q_DECLARE_OPERATORS_FOR_FLAGS(classlib::TDBGridOptions)
