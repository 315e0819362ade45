/*
 * Builds the grid's column list and applies it to the view. While autoColumns is on, the list
 * follows the visible fields of the set; the first AddColumn turns that off and drops the
 * generated columns, and ClearColumns turns it on again. Changes end in applyColumns, which resets
 * the model before it sizes and hides the sections.
 */
#include "TDBGridImpl.h"

#include <QHeaderView>
#include <algorithm>

namespace classlib {

void TDBGrid::Impl::rebuildAutoColumns()
{
    TClientDataSet* s = ds();
    QStringList want;
    if (s) {
        for (const auto& f : s->Fields()) {
            if (f->Visible) {
                want << f->FieldName();
            }
        }
    }
    QStringList have;
    for (const auto& c : g->m_columns) {
        have << c->FieldName();
    }
    // Names and order both count. An equal list keeps the column objects, and with them widths and
    // titles that were set.
    if (want == have) {
        return;
    }
    // The vector owns the columns, so TColumn pointers taken earlier end here.
    g->m_columns.clear();
    for (const QString& name : want) {
        g->m_columns.push_back(std::make_unique<TColumn>(g, name));
    }
    applyColumns();
}

void TDBGrid::Impl::applyColumns()
{
    model->resetAll();
    QHeaderView* h = g->horizontalHeader();
    for (int i = 0; i < g->ColumnCount(); ++i) {
        TColumn* c = g->Column(i);
        h->resizeSection(i, c->Width());
        g->setColumnHidden(i, !c->Visible());
    }
    // With m_col at 5 and three columns left it becomes 2; with none left it becomes 0 and
    // syncCurrent clears the selection.
    if (g->m_col >= g->ColumnCount()) {
        g->m_col = std::max(0, g->ColumnCount() - 1);
    }
    syncCurrent();
}

int TDBGrid::Impl::nextVisibleColumn(int from, int step) const
{
    // The starting column is not tested itself, so from -1 with step 1 finds the first visible
    // column.
    for (int c = from + step; c >= 0 && c < g->ColumnCount(); c += step) {
        if (g->Column(c)->Visible()) {
            return c;
        }
    }
    return -1;
}

TColumn* TDBGrid::AddColumn(const QString& fieldName, int width)
{
    if (d->autoColumns) {
        d->autoColumns = false;
        m_columns.clear();
    }
    m_columns.push_back(std::make_unique<TColumn>(this, fieldName));
    TColumn* c = m_columns.back().get();
    if (width >= 0) {
        c->SetWidth(width); // applies the columns
    } else {
        columnsChanged();
    }
    return c;
}

TColumn* TDBGrid::Column(int index) const
{
    return index >= 0 && index < ColumnCount() ? m_columns[size_t(index)].get() : nullptr;
}

TColumn* TDBGrid::ColumnByFieldName(const QString& fieldName) const
{
    for (const auto& c : m_columns) {
        if (c->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0) {
            return c.get();
        }
    }
    return nullptr;
}

void TDBGrid::ClearColumns()
{
    d->closeEditor();
    m_columns.clear();
    d->autoColumns = true;
    d->rebuildAutoColumns();
    // Needed when the set has no visible fields: both lists are then empty and the rebuild returns
    // without applying anything.
    columnsChanged();
}

void TDBGrid::columnsChanged()
{
    d->applyColumns();
}

void TDBGrid::SetOptions(TDBGridOptions options)
{
    m_options = options;
    horizontalHeader()->setVisible(options.testFlag(dgTitles));
    horizontalHeader()->setSectionResizeMode(options.testFlag(dgColumnResize) ? QHeaderView::Interactive
                                                                              : QHeaderView::Fixed);
    // The view has a single switch for its grid, so either line option shows lines in both
    // directions.
    setShowGrid(options.testFlag(dgColLines) || options.testFlag(dgRowLines));
    if (!options.testFlag(dgEditing)) {
        d->closeEditor();
    }
}

void TDBGrid::SetEditing(bool on)
{
    TDBGridOptions o = m_options;
    o.setFlag(dgEditing, on);
    SetOptions(o);
}

} // namespace classlib
