#pragma once

#include "TSpeedButton.h"

#include <QPointer>
#include <functional>

namespace classlib {
class TDataSource;
}

// The "..." lookup button beside an edit. Click: OnBeforePesq (continua false stops); an empty
// list shows EmptyError as an error and stops; else the lookup list (title from the
// associate's label, or "Pesquisa"); on a pick OnAfterPesq runs with the chosen row current (an
// EAbort there ends the click silently), then FieldCodigo's value goes into the associate's
// text and the associate gets the focus.
class TBtnPesquisa : public classlib::TSpeedButton {
    Q_OBJECT
public:
    explicit TBtnPesquisa(QWidget* parent = nullptr, const QString& name = {});

    QWidget* Associate() const { return m_associate.data(); }
    void SetAssociate(QWidget* w) { m_associate = w; }
    classlib::TDataSource* DataSource = nullptr;
    QString FieldCodigo;
    QString EmptyError;
    QString Title; // empty: from the associate's label, else "Pesquisa"

    std::function<void(QObject* Sender, bool& continua)> OnBeforePesq;
    std::function<void(QObject* Sender)> OnAfterPesq;

    // What a click does (guarded by the click binding; callable directly in tests).
    void Execute();

protected:
    void DoClick() override;

private:
    QString lookupTitle() const;
    QPointer<QWidget> m_associate;
};
