/*
 * Keeps a table view in step with a dataset's current row and carries out the user's moves. A
 * click or SetSelectedIndex goes through goTo, which writes the cell editor, runs the column
 * events and leaves the old row before it selects the new cell. Notifications from the set arrive
 * through the data-link methods: refresh renews the rows and syncCurrent selects the cell given by
 * the set's row and m_col. While the set has its controls disabled, refreshes are only noted in
 * pending.
 */
#include "TDBGridImpl.h"

#include "Guard.h"
#include "TForm.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <algorithm>

namespace classlib {

// Selects and scrolls to the current cell, or clears the selection when there is no current row or
// m_col is out of range. syncing is raised for the time the view's current index changes by
// program. The overlays are placed last because scrolling moves the cells.
void TDBGrid::Impl::syncCurrent()
{
    syncing = true;
    const int row = cur();
    if (row >= 0 && g->m_col >= 0 && g->m_col < model->columnCount({})) {
        const QModelIndex idx = model->index(row, g->m_col);
        g->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
        g->scrollTo(idx);
    } else {
        g->selectionModel()->clearSelection();
    }
    syncing = false;
    placeOverlays();
}

void TDBGrid::Impl::refresh()
{
    TClientDataSet* s = ds();
    if (s && s->ControlsDisabled()) {
        pending = true;
        return;
    }
    pending = false;
    if (autoColumns) {
        rebuildAutoColumns();
    }
    model->setRows(s && s->Active() ? s->RecordCount() : 0);
    // An open editor survives a refresh as long as editing() holds.
    if (!editing()) {
        closeEditor();
    }
    syncCurrent();
}

// Moves the selection as the user does: the cell editor is written, OnColExit runs for a
// column change and the row is posted for a row change; an exception leaves everything
// where it was (it propagates to the caller's guard).
void TDBGrid::Impl::goTo(int row, int col)
{
    TClientDataSet* s = ds();
    const int from = cur();
    // A column out of range is ignored, whereas a row past the end is clamped further down.
    const bool colChange = col != g->m_col && col >= 0 && col < g->ColumnCount();
    const bool rowChange = s && s->Active() && row >= 0 && row != from;
    if (!colChange && !rowChange) {
        return;
    }
    // Written before anything moves: OnColExit then sees the new value, and a throw from either
    // leaves row and column as they were.
    commitEditor();
    if (colChange && g->OnColExit) {
        g->OnColExit(g);
    }
    if (rowChange) {
        // Read before CheckBrowseMode, which can take the set out of Insert.
        const bool untouchedInsert = s->State() == TDataSetState::Insert && !s->Modified();
        const int before = s->RecordCount();
        s->CheckBrowseMode();
        // With the untouched insert at row 2 and a target of row 5, cancelling it moves the rows
        // below up by one, so the target becomes row 4.
        if (untouchedInsert && s->RecordCount() < before && from >= 0 && from < row) {
            --row; // the cancelled row was above the target
        }
        // The inner max keeps the upper bound at 0 for an empty set; std::clamp needs a bound not
        // below the lower one.
        row = std::clamp(row, 0, std::max(0, s->RecordCount() - 1));
        if (s->RecordCount() > 0 && s->currentVisibleRow() != row) {
            // Record numbers start at 1 and view rows at 0, so row 4 is record 5.
            s->SetRecNo(row + 1);
        }
    }
    if (colChange) {
        // The editor belongs to the old column, so it is closed before m_col changes.
        closeEditor();
        g->m_col = col;
        syncCurrent();
        if (g->OnColEnter) {
            g->OnColEnter(g);
        }
    } else {
        syncCurrent();
    }
}

TDBGrid::TDBGrid(QWidget* parent, const QString& name)
    : QTableView(parent), TWinControl(this), d(std::make_unique<Impl>(this))
{
    setObjectName(name);
    m_options = dgEditing | dgTitles | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgConfirmDelete;
    setModel(d->model);
    // Qt opens no cell editor by itself; that is left to openEditor.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    setFocusPolicy(Qt::StrongFocus);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setMinimumSectionSize(4);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    d->ellipsis->setObjectName(name + QStringLiteral("Ellipsis"));
    d->ellipsis->setText(QStringLiteral("..."));
    // A click on the button leaves the keyboard focus where it is.
    d->ellipsis->setFocusPolicy(Qt::NoFocus);
    d->ellipsis->hide();
    connect(d->ellipsis, &QToolButton::clicked, this, [this] { EditButtonClick(); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { d->placeOverlays(); });
}

TDBGrid::~TDBGrid()
{
    // m_source is a QPointer, so it is null here when the source was destroyed first.
    if (m_source) {
        m_source->removeLink(this);
    }
}

TClientDataSet* TDBGrid::DataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

void TDBGrid::SetDataSource(TDataSource* source)
{
    if (m_source == source) {
        return;
    }
    d->closeEditor();
    if (m_source) {
        m_source->removeLink(this);
    }
    m_source = source;
    if (m_source) {
        m_source->addLink(this);
    }
    d->applyColumns();
    d->refresh();
}

TField* TDBGrid::SelectedField() const
{
    return d->field();
}

bool TDBGrid::SetSelectedIndex(int index)
{
    bool ok = false;
    guard([&] {
        d->goTo(d->cur(), index);
        // Skipped when goTo throws, which leaves false; an index that is already selected gives
        // true.
        ok = m_col == index;
    });
    return ok;
}

bool TDBGrid::SetSelectedField(TField* field)
{
    for (int i = 0; i < ColumnCount(); ++i) {
        if (Column(i)->Field() == field) {
            return SetSelectedIndex(i);
        }
    }
    return false;
}

void TDBGrid::FocusControl(TField* field)
{
    focusControl(field);
}

bool TDBGrid::focusControl(TField* field)
{
    for (int i = 0; i < ColumnCount(); ++i) {
        if (field && Column(i)->Field() == field) {
            // No column events: a failed check puts the user back on its column.
            if (m_col != i) {
                d->closeEditor();
                m_col = i;
                d->syncCurrent();
            }
            if (TForm* form = Form()) {
                form->SetFocusedControl(this);
            } else {
                setFocus(Qt::OtherFocusReason);
            }
            return true;
        }
    }
    return false;
}

void TDBGrid::DoEnter()
{
    TWinControl::DoEnter();
}

void TDBGrid::DoExit()
{
    TClientDataSet* s = DataSet();
    // An insert counts as untouched only if the cell editor is unmodified too, since text typed
    // there has not reached the set yet.
    if (s && s->Active() && m_options.testFlag(dgCancelOnExit) && s->State() == TDataSetState::Insert && !s->Modified()
        && !d->editorModified) {
        d->closeEditor();
        s->Cancel();
    } else {
        // Written before the exit handling of TWinControl; an exception here skips that and leaves
        // the editor open.
        d->commitEditor();
    }
    TWinControl::DoExit();
    d->closeEditor();
}

void TDBGrid::dataSetChanged()
{
    d->refresh();
}

void TDBGrid::recordChanged(TField* field)
{
    TClientDataSet* s = DataSet();
    if (s && s->ControlsDisabled()) {
        d->pending = true;
        return;
    }
    const int row = d->cur();
    if (row >= 0 && ColumnCount() > 0) {
        Q_EMIT d->model->dataChanged(d->model->index(row, 0), d->model->index(row, ColumnCount() - 1));
    }
    // Text the user has typed is kept; an untouched line editor follows the field.
    if (d->editorOpen() && !d->editorModified && (field == nullptr || field == d->field())) {
        TField* f = d->field();
        if (f && d->line) {
            d->line->setText(f->EditText());
        }
    }
}

void TDBGrid::stateChanged()
{
    if (!d->editing()) {
        d->closeEditor();
    }
    TClientDataSet* s = DataSet();
    if (s && s->ControlsDisabled()) {
        d->pending = true;
        return;
    }
    viewport()->update();
}

void TDBGrid::updateRecord()
{
    d->commitEditor();
}

void TDBGrid::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const QModelIndex idx = indexAt(event->position().toPoint());
    if (!hasFocus() && !Form()) {
        setFocus(Qt::MouseFocusReason);
    }
    if (!idx.isValid()) {
        return;
    }
    guard([&] {
        // The first click on a cell selects it through goTo; a left click on the cell that is
        // already current opens its editor.
        if (idx.row() == d->cur() && idx.column() == m_col) {
            if (!d->editorOpen() && d->canEditColumn() && event->button() == Qt::LeftButton) {
                d->openEditor(true);
            }
            return;
        }
        d->goTo(idx.row(), idx.column());
    });
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    guard([&] {
        if (OnDblClick) {
            OnDblClick(this);
        }
    });
}

void TDBGrid::paintEvent(QPaintEvent* event)
{
    TClientDataSet* s = DataSet();
    if (s && s->ControlsDisabled()) {
        return; // rows are changing in bulk: paint once they are enabled again
    }
    QTableView::paintEvent(event);
}

void TDBGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // The overlays sit over cells and have to follow them when the view scrolls.
    d->placeOverlays();
}

void TDBGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    d->placeOverlays();
}

} // namespace classlib
