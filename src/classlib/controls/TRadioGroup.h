#pragma once

#include "TWinControl.h"

#include <QGroupBox>

class QButtonGroup;
class QGridLayout;

namespace classlib {

// Captioned group of radio buttons, laid out in Columns. OnClick fires when the user
// chooses another item.
class TRadioGroup : public QGroupBox, public TWinControl {
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget* parent = nullptr, const QString& name = {});
    bool IsContainer() const override { return true; }

    QString Caption() const { return title(); }
    void SetCaption(const QString& caption) { setTitle(caption); }
    QStringList Items() const { return m_items; }
    void SetItems(const QStringList& items);
    int ItemIndex() const;
    void SetItemIndex(int index);
    int Columns() const { return m_columns; }
    void SetColumns(int columns);
    QWidget* Button(int index) const;

    TNotifyEvent OnClick;

private:
    void rebuild();
    QStringList m_items;
    int m_columns = 1;
    QButtonGroup* m_group;
    QGridLayout* m_grid;
    bool m_programmatic = false;
};

} // namespace classlib
