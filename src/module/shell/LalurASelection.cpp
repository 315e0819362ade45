// Opening the screen on a given selection and adjustment (the host's block M findings).
#include "Cli_fsc41500.h"

#include "TComboBox.h"
#include "TDBGrid.h"
#include "TDateEditPlus.h"
#include "TMaskEdit.h"
#include "TPageControl.h"
#include "TPanel.h"

#include <QApplication>
#include <QDate>

int AbreSelecao(const QString& company, const QDate& from, const QDate& to, const QString& tax, double nrSeqLalurA)
{
    CriaLalurA();
    return frmLalurA->AbreSelecao(company, from, to, tax, nrSeqLalurA);
}

int TfrmLalurA::AbreSelecao(const QString& company, const QDate& from, const QDate& to, const QString& tax,
                            double nrSeqLalurA)
{
    // A row being edited is the user's: never load over it.
    for (TClientDataSet* ds : {cdsLancParteA, cdsContasLancParteA, cdsLancCont}) {
        if (editing(ds)) {
            return 1;
        }
    }
    // A new selection starts in the header, as the user's would.
    QWidget* focused = ActiveControl();
    if (!(focused && panEmpresa->isAncestorOf(focused)) && !SetFocusedControl(medCdEmpresa)) {
        return 1;
    }
    medCdEmpresa->SetText(company);
    depInicial->SetQDate(from);
    depFinal->SetQDate(to);
    cboTributo->SetItemIndex(tax == QLatin1String("C") ? 1 : 0);
    // Leaving the header for the list loads the selection, with the header's own checks.
    pgcPadrao->SetActivePage(tshFolhaDados);
    if (!SetFocusedControl(dbgPadrao) || !cdsLancParteA->Locate(QStringLiteral("NRSEQLALURA"), nrSeqLalurA)) {
        return 2;
    }
    return 0;
}
