#pragma once

#include <QString>
#include <QStringList>

namespace classlib {

class TDBGrid;
class TField;

enum class TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };

// A column of a TDBGrid (owned by the grid). Changing a property updates the grid.
class TColumn {
public:
    TColumn(TDBGrid* grid, const QString& fieldName);

    QString FieldName() const { return m_fieldName; }
    TField* Field() const; // nullptr while the grid has no set or the set lacks it
    TDBGrid* Grid() const { return m_grid; }
    int Index() const; // position in the grid's Columns()

    int Width() const; // pixels; the default comes from the field's width
    void SetWidth(int pixels);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on);
    QStringList PickList() const { return m_pickList; }
    void SetPickList(const QStringList& items);
    TColumnButtonStyle ButtonStyle() const { return m_buttonStyle; }
    void SetButtonStyle(TColumnButtonStyle style);
    bool Visible() const { return m_visible; }
    void SetVisible(bool on);
    // Empty: the field's DisplayName.
    QString TitleCaption() const;
    void SetTitleCaption(const QString& caption);

private:
    TDBGrid* m_grid;
    QString m_fieldName;
    int m_width = -1;
    bool m_readOnly = false;
    QStringList m_pickList;
    TColumnButtonStyle m_buttonStyle = TColumnButtonStyle::cbsAuto;
    bool m_visible = true;
    QString m_title;
};

} // namespace classlib
