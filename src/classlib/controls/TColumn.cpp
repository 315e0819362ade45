/*
 * Holds one column's settings and looks its field up by name at each call, so a changed set needs
 * no rebinding here. The setters store their value and call the grid's columnsChanged, which
 * applies the columns again. Width and title fall back to the field while they are unset.
 */
#include "TColumn.h"

#include "ClientDataSet.h"
#include "TDBGrid.h"

#include <QFontMetrics>
#include <algorithm>

namespace classlib {

TColumn::TColumn(TDBGrid* grid, const QString& fieldName) : m_grid(grid), m_fieldName(fieldName) {}

TField* TColumn::Field() const
{
    TClientDataSet* ds = m_grid ? m_grid->DataSet() : nullptr;
    return ds ? ds->FindField(m_fieldName) : nullptr;
}

int TColumn::Index() const
{
    const auto& cols = m_grid->Columns();
    for (size_t i = 0; i < cols.size(); ++i) {
        if (cols[i].get() == this) {
            return int(i);
        }
    }
    return -1;
}

int TColumn::Width() const
{
    // -1 marks an unset width, so 0 counts as a width that was set.
    if (m_width >= 0) {
        return m_width;
    }
    // As the class library does: the field's display width in characters, at least the title.
    const QFontMetrics fm = m_grid->fontMetrics();
    int chars = 10;
    if (TField* f = Field()) {
        if (f->DisplayWidth > 0) {
            chars = f->DisplayWidth;
        } else if (f->DataType() == TFieldType::String && f->Size() > 0) {
            // A String field of size 60 counts as 40 characters; at an average of 7 pixels that
            // gives 40 * 7 + 6 = 286, and a wider title still wins below.
            chars = std::min(f->Size(), 40);
        } else if (f->DataType() == TFieldType::DateTime) {
            chars = 10;
        } else {
            chars = 12;
        }
    }
    const int byChars = chars * fm.averageCharWidth() + 6;
    const int byTitle = fm.horizontalAdvance(TitleCaption()) + 8;
    return std::max(byChars, byTitle);
}

void TColumn::SetWidth(int pixels)
{
    m_width = pixels;
    m_grid->columnsChanged();
}

void TColumn::SetReadOnly(bool on)
{
    m_readOnly = on;
    m_grid->columnsChanged();
}

void TColumn::SetPickList(const QStringList& items)
{
    m_pickList = items;
    m_grid->columnsChanged();
}

void TColumn::SetButtonStyle(TColumnButtonStyle style)
{
    m_buttonStyle = style;
    m_grid->columnsChanged();
}

void TColumn::SetVisible(bool on)
{
    m_visible = on;
    m_grid->columnsChanged();
}

QString TColumn::TitleCaption() const
{
    if (!m_title.isEmpty()) {
        return m_title;
    }
    if (TField* f = Field()) {
        return f->DisplayName();
    }
    // Without a field the name still gives the column a title.
    return m_fieldName;
}

void TColumn::SetTitleCaption(const QString& caption)
{
    m_title = caption;
    m_grid->columnsChanged();
}

} // namespace classlib
