/*
 * Feeds the grid's view from its data set: the row count is a number stored here, while columns
 * and texts are looked up through the grid on each request. setRows announces count changes to
 * attached views and then has the existing cells read again; resetAll makes them rebuild
 * everything. Cell texts are not cached, so data goes back to the data set for each one.
 */
#pragma once

#include "ClientDataSet.h"
#include "TDBGrid.h"

#include <QAbstractTableModel>

namespace classlib {

// Rows and columns of the grid over the set's visible rows; texts from Field->DisplayText.
// Private to TDBGrid.
class DBGridModel : public QAbstractTableModel {
public:
    explicit DBGridModel(TDBGrid* grid) : QAbstractTableModel(grid), m_grid(grid) {}

    // Last announced row count, not the live RecordCount; setRows changes it between the begin and
    // end calls Qt requires.
    int rows = 0;

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_grid->ColumnCount(); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::TextAlignmentRole) {
            return {};
        }
        TColumn* col = m_grid->Column(index.column());
        TField* f = col ? col->Field() : nullptr;
        TClientDataSet* ds = m_grid->DataSet();
        // The set may have shrunk or closed since the last setRows, so a row the view still knows
        // can be past the end; it gets an empty cell.
        if (!f || !ds || !ds->Active() || index.row() >= ds->RecordCount()) {
            return {};
        }
        if (role == Qt::TextAlignmentRole) {
            switch (f->Alignment) {
            case TAlignment::RightJustify:
                return int(Qt::AlignRight | Qt::AlignVCenter);
            case TAlignment::Center:
                return int(Qt::AlignCenter);
            default:
                return int(Qt::AlignLeft | Qt::AlignVCenter);
            }
        }
        QString text;
        try {
            ds->withVisibleRow(index.row(), [&] { text = f->DisplayText(); });
        } catch (...) {
            // Painting never throws; a failing OnGetText shows an empty cell.
            text.clear();
        }
        return text;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
            return {};
        }
        TColumn* col = m_grid->Column(section);
        return col ? col->TitleCaption() : QVariant();
    }

    // Keeps rows as it is; a new count goes through setRows.
    void resetAll()
    {
        beginResetModel();
        endResetModel();
    }

    void setRows(int n)
    {
        // Going from 3 to 5 inserts rows 3 to 4; going from 5 to 3 removes the same range.
        if (n > rows) {
            beginInsertRows({}, rows, n - 1);
            rows = n;
            endInsertRows();
        } else if (n < rows) {
            beginRemoveRows({}, n, rows - 1);
            rows = n;
            endRemoveRows();
        }
        // Runs even when the count is unchanged, since values may differ; without rows or columns
        // there is no valid index to send.
        if (rows > 0 && columnCount({}) > 0) {
            Q_EMIT dataChanged(index(0, 0), index(rows - 1, columnCount({}) - 1));
        }
    }

private:
    TDBGrid* m_grid;
};

} // namespace classlib
