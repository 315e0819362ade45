// The demonstration of the real profit from the screen: the window over the server's
// computation, the accounting profit typed from it, and a summing line opened as the list.
#include "Cli_fsc41500.h"

#include "DataPacket.h"
#include "DemonstracaoLucro.h"
#include "Dialogs.h"
#include "Routines.h"
#include "TComboBox.h"
#include "TMaskEdit.h"
#include "TMessages.h"

#include <QDate>

void TfrmLalurA::btnDemonstracaoClick(QObject* /*Sender*/)
{
    MostraDemonstracao();
}

// Shows the window modally and acts on its result only after it closes. The company and tax come
// from the header controls, the year from the start date held by the form.
void TfrmLalurA::MostraDemonstracao()
{
    // Without a start date there is no year to ask the server for.
    if (dtInicial <= 0) {
        return;
    }
    const QString company = Ajusta(medCdEmpresa->Text(), 2);
    const int year = classlib::daysToDate(dtInicial).year();
    // Only index 1 means "C"; any other index, no selection included, falls to "I".
    const QString tax = cboTributo->ItemIndex() == 1 ? QStringLiteral("C") : QStringLiteral("I");
    TfrmDemonstracaoLucro::Callbacks callbacks;
    // The lambdas copy company, year and tax, so each request of the window concerns the selection
    // it was opened with.
    callbacks.demonstration = [=](const QString& period) {
        return lucro::Demonstration::fromVariant(CheckResultServ(
            netLalurA->call(QStringLiteral("getDemonstracao"), {company, double(year), period, tax}), true, 0));
    };
    callbacks.setProfit = [=](const QString& period, double amount) {
        CheckResultServ(
            netLalurA->call(QStringLiteral("setLucroContabil"), {company, double(year), period, tax, amount}), true, 0);
    };
    callbacks.recordLoss = [=](const lucro::Demonstration& d) {
        if (!d.partBRegister) {
            MensErro(msgPadrao->Msg(QStringLiteral("SEM_PARTEB")), true);
        }
        const bool csll = tax == QLatin1String("C");
        // The account is prefix, year and period id joined: for 2023 it begins "BC2023" under tax
        // "C" and "PF2023" otherwise.
        const QString account =
            QStringLiteral("%1%2%3").arg(csll ? QStringLiteral("BC") : QStringLiteral("PF")).arg(year).arg(d.period.id);
        // The question shows only the part not yet recorded: a loss of 1000 with 400 recorded asks
        // about 600. The amount is not sent to the server, which gets just the period, tax and
        // account.
        const QString text =
            msgPadrao->Msg(QStringLiteral("REGISTRA_PREJ"))
                .arg(csll ? QStringLiteral("a base de cálculo negativa") : QStringLiteral("o prejuízo fiscal"),
                     lucro::DemonstrationTable::amountText(d.loss() - d.lossRecorded),
                     lucro::DemonstrationTable::periodHeading(d.period.id),
                     csll ? QStringLiteral("BC") : QStringLiteral("PF"), account);
        if (classlib::dialogs().MessageDlg(text, classlib::TMsgDlgType::mtInformation, classlib::mbYes | classlib::mbNo)
            != classlib::mrYes) {
            return;
        }
        CheckResultServ(
            netLalurA->call(QStringLiteral("RegistraPrejuizo"), {company, double(year), d.period.id, tax, account}),
            true, 0);
    };
    const QString heading = QStringLiteral("Empresa %1 - %2 · Ano %3 · %4")
                                .arg(company, medNmEmpresa->Text())
                                .arg(year)
                                .arg(tax == QLatin1String("C") ? QStringLiteral("CSLL") : QStringLiteral("IRPJ"));
    TfrmDemonstracaoLucro window(heading, callbacks, this);
    if (classlib::dialogs().ShowModal(&window) != classlib::mrOk || window.periodoEscolhido.isEmpty()) {
        return;
    }
    // The period of the line, then only the adjustments of its kind.
    const auto period = lucro::ProfitPeriod::of(year, window.periodoEscolhido);
    // The test of period comes first because its bounds are dereferenced in the same condition. A
    // result of 1 from AbreSelecao leaves the list without the kind filter.
    if (!period || AbreSelecao(company, period->from, period->to, tax, 0) == 1) {
        return;
    }
    // A line whose sumsKind is "P" gives the filter IDTIPOLANC = 'P'.
    cdsLancParteA->SetFilter(QStringLiteral("IDTIPOLANC = '%1'").arg(window.linhaEscolhida.sumsKind));
    cdsLancParteA->SetFiltered(true);
    HabilitaBotoes(dtsPadrao);
}

// Opens the demonstration for a whole year, from 1 January to 31 December. Returns 1 without
// showing the window when AbreSelecao does, otherwise 0 once the window has closed.
int AbreDemonstracao(const QString& company, int year, const QString& tax)
{
    CriaLalurA();
    const int opened = frmLalurA->AbreSelecao(company, QDate(year, 1, 1), QDate(year, 12, 31), tax, 0);
    if (opened == 1) {
        return 1;
    }
    // Must follow AbreSelecao, as it takes no arguments and reads the selection from the form.
    frmLalurA->MostraDemonstracao();
    return 0;
}
