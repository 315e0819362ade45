/*
 * Builds four buttons that move a record set and enables them by its position. A click goes
 * through BtnClick, which ends an edit in progress, moves and then calls OnClick; the link's
 * notifications run refresh, so moves made elsewhere update the buttons too.
 */
#include "TDBNavigator.h"

#include "Guard.h"
#include "TSpeedButton.h"

#include <QHBoxLayout>

namespace classlib {

TDBNavigator::TDBNavigator(QWidget* parent, const QString& name) : QWidget(parent)
{
    setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const struct {
        const char* suffix;
        const char* glyph;
        const char* hint;
    } buttonSpecs[4] = {
        {"First", "|◀", "Primeiro registro"},
        {"Prior", "◀", "Registro anterior"},
        {"Next", "▶", "Próximo registro"},
        {"Last", "▶|", "Último registro"},
    };
    // The index becomes the TNavigateBtn value, so buttonSpecs must keep the order of the enum:
    // entry 2, "Next", is nbNext.
    for (int i = 0; i < 4; ++i) {
        auto* b = new TSpeedButton(this, name + QString::fromUtf8(buttonSpecs[i].suffix));
        b->SetGlyph(QString::fromUtf8(buttonSpecs[i].glyph));
        b->SetHint(QString::fromUtf8(buttonSpecs[i].hint));
        b->OnClick = [this, i](QObject*) { BtnClick(TNavigateBtn(i)); };
        layout->addWidget(b);
        m_buttons[i] = b;
    }
    m_link.OnDataSetChanged = [this] { refresh(); };
    m_link.OnStateChanged = [this] { refresh(); };
    // Must follow the loop, as refresh uses all four buttons; with no source bound yet it disables
    // them.
    refresh();
}

TDBNavigator::~TDBNavigator() = default;

void TDBNavigator::SetDataSource(TDataSource* source)
{
    if (m_link.SetDataSource(source)) {
        refresh();
    }
}

TSpeedButton* TDBNavigator::Button(TNavigateBtn which) const
{
    return m_buttons[which];
}

void TDBNavigator::BtnClick(TNavigateBtn which)
{
    TClientDataSet* ds = m_link.DataSet();
    if (!ds || !ds->Active()) {
        return;
    }
    guard([&] {
        // If this throws, the record stays where it is and OnClick is not called.
        ds->CheckBrowseMode();
        switch (which) {
        case nbFirst:
            ds->First();
            break;
        case nbPrior:
            ds->Prior();
            break;
        case nbNext:
            ds->Next();
            break;
        case nbLast:
            ds->Last();
            break;
        }
        if (OnClick) {
            OnClick(this, which);
        }
    });
}

void TDBNavigator::refresh()
{
    TClientDataSet* ds = m_link.DataSet();
    bool canBack = false;
    bool canForward = false;
    if (ds && ds->Active() && isEnabled()) {
        const int recNo = ds->RecNo();
        const int count = ds->RecordCount();
        // RecNo counts from 1: of 3 records, the first allows only forward moves, the last only
        // backward ones, and 0 allows neither.
        canBack = recNo > 1;
        canForward = recNo > 0 && recNo < count;
    }
    m_buttons[nbFirst]->setEnabled(canBack);
    m_buttons[nbPrior]->setEnabled(canBack);
    m_buttons[nbNext]->setEnabled(canForward);
    m_buttons[nbLast]->setEnabled(canForward);
}

} // namespace classlib
