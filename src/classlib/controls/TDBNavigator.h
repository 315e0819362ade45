#pragma once

#include "ClientDataSet.h"
#include "TFieldDataLink.h"

#include <QWidget>

namespace classlib {

class TSpeedButton;

// First / prior / next / last buttons over a data source (an edit in progress is posted
// first, as the record set's moves do). The buttons follow the set's position.
class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast };
    explicit TDBNavigator(QWidget* parent = nullptr, const QString& name = {});
    ~TDBNavigator() override;

    TDataSource* DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource* source);
    TSpeedButton* Button(TNavigateBtn which) const;
    void BtnClick(TNavigateBtn which); // under the guard, as a click

    std::function<void(QObject* Sender, TNavigateBtn Button)> OnClick; // after the move

private:
    void refresh();
    TFieldDataLink m_link;
    TSpeedButton* m_buttons[4];
};

} // namespace classlib
