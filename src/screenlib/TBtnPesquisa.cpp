/*
 * Runs a lookup from a button click and brings the chosen code back to the edit beside it. Execute
 * passes a chain of gates: the caller's veto, a list with rows, a pick in the dialog and the
 * after-pick handler. Only then does it write the value and move the focus. The dialog and the
 * handlers work on the same data set, whose current row carries the choice.
 */
#include "TBtnPesquisa.h"

#include "ClientDataSet.h"
#include "Dialogs.h"
#include "Guard.h"
#include "TDBEdit.h"
#include "TMaskEdit.h"
#include "TWinControl.h"

#include <QLabel>
#include <QLineEdit>

using namespace classlib;

TBtnPesquisa::TBtnPesquisa(QWidget* parent, const QString& name) : TSpeedButton(parent, name, QStringLiteral("..."))
{
    SetHint(QStringLiteral("Pesquisar"));
    setFixedWidth(24);
}

void TBtnPesquisa::DoClick()
{
    guard([this]() { Execute(); });
}

QString TBtnPesquisa::lookupTitle() const
{
    if (!Title.isEmpty()) {
        return Title;
    }
    if (QWidget* edit = m_associate.data()) {
        for (QLabel* label : edit->window()->findChildren<QLabel*>()) {
            if (label->buddy() == edit && !label->text().isEmpty()) {
                QString text = label->text();
                text.remove(QLatin1Char('&'));
                // The label's accelerator and trailing colons are dropped: "&Empresa:" gives
                // "Empresa".
                while (text.endsWith(QLatin1Char(':'))) {
                    text.chop(1);
                }
                return text.trimmed();
            }
        }
    }
    return QStringLiteral("Pesquisa");
}

void TBtnPesquisa::Execute()
{
    bool continua = true;
    if (OnBeforePesq) {
        OnBeforePesq(this, continua);
    }
    if (!continua || !DataSource) {
        return;
    }
    TClientDataSet* ds = DataSource->DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty()) {
        dialogs().ShowError(EmptyError.isEmpty() ? QStringLiteral("Nenhum registro encontrado.") : EmptyError);
        return;
    }
    TLookupRequest request;
    request.title = lookupTitle();
    request.emptyText = EmptyError;
    request.dataSource = DataSource;
    if (!dialogs().Lookup(request)) {
        return;
    }
    if (OnAfterPesq) {
        try {
            OnAfterPesq(this);
        } catch (const EAbort&) {
            return;
        }
    }
    // Read only after the handler ran: the QPointer is null if the associate was destroyed
    // meanwhile, and then there is nothing to fill or focus.
    QWidget* edit = m_associate.data();
    if (!edit) {
        return;
    }
    // Without a code field, or with a name the data set does not have, the text stays as it is and
    // only the focus moves.
    const TField* codigo = FieldCodigo.isEmpty() ? nullptr : ds->FindField(FieldCodigo);
    if (codigo) {
        const QString value = codigo->AsString();
        auto* dbEdit = qobject_cast<TDBEdit*>(edit);
        if (dbEdit && dbEdit->Field()) {
            // A data-aware edit shows its field; write the field only when it differs.
            if (dbEdit->Field()->AsString() != value) {
                // Edit is called only from Browse; a data set already in Edit or Insert takes the
                // value into the row being edited.
                if (dbEdit->Field()->DataSet()->State() == TDataSetState::Browse) {
                    dbEdit->Field()->DataSet()->Edit();
                }
                dbEdit->Field()->SetAsString(value);
            }
        } else if (auto* mask = qobject_cast<TMaskEdit*>(edit)) {
            mask->SetText(value);
        } else if (auto* line = qobject_cast<QLineEdit*>(edit)) {
            line->setText(value);
        }
    }
    if (TWinControl* control = TWinControl::of(edit)) {
        control->SetFocus();
    } else {
        edit->setFocus();
    }
}
