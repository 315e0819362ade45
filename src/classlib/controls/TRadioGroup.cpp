/*
 * Shows a list of strings as radio buttons in a grid. Each button's id in the exclusive group is
 * its item's index, so the group itself holds the selection. A change of items or columns replaces
 * the buttons and then restores the selection by index. Selecting from code runs under
 * m_programmatic, which keeps OnClick silent.
 */
#include "TRadioGroup.h"

#include "Guard.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace classlib {

TRadioGroup::TRadioGroup(QWidget* parent, const QString& name) : QGroupBox(parent), TWinControl(this)
{
    setObjectName(name);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    m_grid = new QGridLayout(this);
    connect(m_group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        // Moving from one item to another toggles two buttons; only the one going on counts, so
        // OnClick fires once.
        if (!checked || m_programmatic) {
            return;
        }
        guard([this] {
            if (OnClick) {
                OnClick(this);
            }
        });
    });
}

void TRadioGroup::SetItems(const QStringList& items)
{
    m_items = items;
    rebuild();
}

int TRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    m_programmatic = true;
    if (QAbstractButton* b = m_group->button(index)) {
        b->setChecked(true);
    } else if (QAbstractButton* checked = m_group->checkedButton()) {
        // An exclusive group will not let its checked button be unchecked, so exclusivity is
        // lifted briefly to reach "no selection".
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
    m_programmatic = false;
}

void TRadioGroup::SetColumns(int columns)
{
    m_columns = std::max(1, columns);
    rebuild();
}

QWidget* TRadioGroup::Button(int index) const
{
    return m_group->button(index);
}

void TRadioGroup::rebuild()
{
    const int keep = ItemIndex();
    for (QAbstractButton* b : m_group->buttons()) {
        m_group->removeButton(b);
        delete b;
    }
    const int n = int(m_items.size());
    // Rounded up, filling column by column: 7 items in 3 columns give (7 + 2) / 3 = 3 rows, so
    // item 4 lands in row 1, column 1.
    const int perColumn = std::max(1, (n + m_columns - 1) / m_columns);
    for (int i = 0; i < n; ++i) {
        auto* b = new QRadioButton(m_items[i], this);
        b->setObjectName(objectName() + QString::number(i));
        m_group->addButton(b, i);
        m_grid->addWidget(b, i % perColumn, i / perColumn);
    }
    SetItemIndex(keep < n ? keep : -1);
}

} // namespace classlib
