// The Part B screen as a user works it: real keys and clicks on a real server.
#include "ParteBFixture.h"

#include "ReportPrint.h"
#include "TComboBox.h"
#include "TDBGrid.h"
#include "TMaskEdit.h"
#include "TPageControl.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"

using classlib::mrNo;
using classlib::mrOk;
using classlib::mrYes;
using testsupport::ScreenDriver;

namespace {
const QString kPerdas = QStringLiteral("2.3.1.01.0003");
const QString kProvisoes = QStringLiteral("2.1.1.02.0003");
} // namespace

// The demo's accounts with their opening, Part A and Part B movements and closing, per tax.
TEST_F(ParteBFixture, TheListShowsEachAccountsControlForTheSelectedTax)
{
    load();
    EXPECT_EQ(ScreenDriver::rowCount(screen()->dbgPadrao), 4);
    EXPECT_EQ(figures(kPerdas), QStringLiteral("50.000,00 D 12.000,00 C 0,00 D 38.000,00 D"));
    EXPECT_EQ(figures(kProvisoes), QStringLiteral("6.000,00 D 13.300,00 D 0,00 D 19.300,00 D"));
    EXPECT_EQ(figures(QStringLiteral("1.2.1.01.0004")), QStringLiteral("9.500,00 C 0,00 C 0,00 C 9.500,00 C"));
    // Back to the header, the CSLL: its own accounts.
    ASSERT_TRUE(driver().focus(screen()->cboTributo));
    driver().pressKey(Qt::Key_Down);
    ASSERT_EQ(screen()->cboTributo->Text(), QStringLiteral("CSLL"));
    load();
    EXPECT_EQ(ScreenDriver::rowCount(screen()->dbgPadrao), 3);
    EXPECT_EQ(figures(kPerdas), QStringLiteral("45.000,00 D 9.000,00 C 0,00 D 36.000,00 D"));
}

// An account typed in the list: Confirmar stores it with its opening, the list shows the
// server's figures; a refused save keeps what was typed until Cancelar.
TEST_F(ParteBFixture, TypingAnAccountAndItsOpeningBalance)
{
    load();
    driver().click(screen()->sbtIncluir);
    ASSERT_EQ(screen()->cdsContasParteB->State(), classlib::TDataSetState::Insert);
    driver().typeIntoCell(screen()->dbgPadrao, QStringLiteral("CDCONTCTBLB"), QStringLiteral("999999999"));
    driver().typeIntoCell(screen()->dbgPadrao, QStringLiteral("DSCONTA"), QStringLiteral("Conta que não existe"));
    driver().typeIntoCell(screen()->dbgPadrao, QStringLiteral("VRSALDOINI"), QStringLiteral("1500,00"));
    dlg().expectError(QStringLiteral("Conta Contábil não cadastrada: 9.9.9.99.9999."));
    driver().click(screen()->sbtConfirmar);
    EXPECT_EQ(screen()->cdsContasParteB->State(), classlib::TDataSetState::Insert) << "the refused row stays";
    EXPECT_EQ(screen()->cdsContasParteB->FieldByName(QStringLiteral("DSCONTA"))->AsString(),
              QStringLiteral("Conta que não existe"));
    EXPECT_TRUE(
        server().query(QStringLiteral("SELECT * FROM CONTAPARTEB WHERE CDCONTCTBLB = '9.9.9.99.9999'")).isEmpty());

    // Cancelar drops it; typed again with a real analytic account and a credit opening.
    driver().click(screen()->sbtCancelar);
    EXPECT_EQ(ScreenDriver::rowCount(screen()->dbgPadrao), 4);
    driver().click(screen()->sbtIncluir);
    driver().typeIntoCell(screen()->dbgPadrao, QStringLiteral("CDCONTCTBLB"), QStringLiteral("411010009"));
    driver().typeIntoCell(screen()->dbgPadrao, QStringLiteral("DSCONTA"), QStringLiteral("Conta que não existe"));
    driver().typeIntoCell(screen()->dbgPadrao, QStringLiteral("VRSALDOINI"), QStringLiteral("1500,00"));
    driver().typeIntoCell(screen()->dbgPadrao, QStringLiteral("IDDCSALDOINI"), QStringLiteral("C"));
    driver().click(screen()->sbtConfirmar);
    ASSERT_EQ(screen()->cdsContasParteB->State(), classlib::TDataSetState::Browse);
    EXPECT_EQ(figures(QStringLiteral("4.1.1.01.0009")), QStringLiteral("1.500,00 C 0,00 C 0,00 C 1.500,00 C"));
    const auto stored =
        server().query(QStringLiteral("SELECT c.DSCONTA, s.VRSALDOINI, s.IDDCSALDOINI FROM CONTAPARTEB c "
                                      "JOIN SALDOINIPARTEB s ON s.CDEMPRESA = c.CDEMPRESA AND "
                                      "s.CDCONTCTBLB = c.CDCONTCTBLB AND s.IDTRIBUTO = c.IDTRIBUTO "
                                      "WHERE c.CDCONTCTBLB = '4.1.1.01.0009' AND s.NRANO = ?"),
                       {year()});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().at(0).toString(), QStringLiteral("Conta que não existe"));
    EXPECT_EQ(stored.first().at(1).toDouble(), 1500.0);
    EXPECT_EQ(stored.first().at(2).toString(), QStringLiteral("C"));

    // Cancelar drops an insert that was never saved.
    driver().click(screen()->sbtIncluir);
    driver().typeIntoCell(screen()->dbgPadrao, QStringLiteral("DSCONTA"), QStringLiteral("Rascunho"));
    driver().click(screen()->sbtCancelar);
    EXPECT_EQ(ScreenDriver::rowCount(screen()->dbgPadrao), 5);
}

// A movement without Part A on the detail page: the loss of the period raises the loss
// account's closing; the server holds it; deleting it brings the closing back.
TEST_F(ParteBFixture, AddingAndDeletingAMovementOfTheAccount)
{
    load();
    ASSERT_TRUE(
        driver().selectCell(screen()->dbgPadrao, rowOf(screen()->dbgPadrao, kPerdas), QStringLiteral("CDCONTCTBLB")));
    openDetail();
    EXPECT_EQ(ScreenDriver::rowCount(screen()->dbgMovParteA), 1) << "the compensation of the year";
    driver().click(screen()->sbtIncluir);
    ASSERT_EQ(screen()->cdsLancParteB->State(), classlib::TDataSetState::Insert);
    driver().typeIntoCell(screen()->dbgLancParteB, QStringLiteral("DTLANCAMENT"), QStringLiteral("3112%1").arg(year()));
    driver().typeIntoCell(screen()->dbgLancParteB, QStringLiteral("IDINDICADOR"), QStringLiteral("PF"));
    driver().typeIntoCell(screen()->dbgLancParteB, QStringLiteral("VRLANCAMENT"), QStringLiteral("2000,00"));
    // Without history the screen refuses before the server is asked; the row stays.
    dlg().expectError(QStringLiteral("Histórico do lançamento deve ser informado."));
    driver().click(screen()->sbtConfirmar);
    EXPECT_EQ(screen()->cdsLancParteB->State(), classlib::TDataSetState::Insert);
    driver().typeIntoCell(screen()->dbgLancParteB, QStringLiteral("DSHISTORICO"),
                          QStringLiteral("Prejuízo fiscal do período"));
    driver().click(screen()->sbtConfirmar);
    ASSERT_EQ(screen()->cdsLancParteB->State(), classlib::TDataSetState::Browse);
    const auto stored = server().query(
        QStringLiteral("SELECT VRLANCAMENT, IDINDICADOR, DSHISTORICO FROM LANCPARTEB WHERE CDCONTCTBLB = ?"),
        {kPerdas});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().at(0).toDouble(), 2000.0);
    EXPECT_EQ(stored.first().at(1).toString(), QStringLiteral("PF"));
    EXPECT_EQ(ScreenDriver::rowCount(screen()->dbgLancParteB), 1);
    EXPECT_EQ(figures(kPerdas), QStringLiteral("50.000,00 D 12.000,00 C 2.000,00 D 40.000,00 D"));

    dlg().expectMessage(mrYes, QStringLiteral("Confirma a exclusão?"));
    driver().click(screen()->sbtExcluir);
    EXPECT_TRUE(server().query(QStringLiteral("SELECT * FROM LANCPARTEB")).isEmpty());
    EXPECT_EQ(figures(kPerdas), QStringLiteral("50.000,00 D 12.000,00 C 0,00 D 38.000,00 D"));
}

// A Part A movement opens the adjustments screen on its adjustment (Enter on the row).
TEST_F(ParteBFixture, APartAMovementOpensItsAdjustment)
{
    load();
    ASSERT_TRUE(driver().selectCell(screen()->dbgPadrao, rowOf(screen()->dbgPadrao, kProvisoes),
                                    QStringLiteral("CDCONTCTBLB")));
    openDetail();
    ASSERT_EQ(ScreenDriver::rowCount(screen()->dbgMovParteA), 2);
    ASSERT_TRUE(driver().selectCell(screen()->dbgMovParteA, 1, QStringLiteral("DSHISTLANC")));
    driver().pressKey(Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1);
    const auto nr = server().query(QStringLiteral("SELECT NRSEQLALURA FROM LANCPARTEA WHERE CDEMPRESA = '01' AND "
                                                  "IDTRIBUTO = 'I' AND CDLANCAMENT = '3.01'"));
    ASSERT_EQ(nr.size(), 1);
    EXPECT_EQ(opened.first().nr, nr.first().first().toDouble());
    EXPECT_EQ(opened.first().company, QStringLiteral("01"));
    EXPECT_EQ(opened.first().tax, QStringLiteral("I"));
    EXPECT_EQ(opened.first().from, QDate(year(), 1, 1));
    EXPECT_EQ(opened.first().to, QDate(year(), 12, 31));
    // The Part A rows are read only: Incluir acts on the movements without Part A.
    EXPECT_TRUE(screen()->dbgMovParteA->ReadOnly());
}

// Next year opens with this year's closing; a second copy asks before replacing.
TEST_F(ParteBFixture, CopyingTheBalancesOfThePreviousYear)
{
    // This year already has typed openings: the copy asks, and No leaves them.
    load();
    dlg().expectMessage(mrNo, QStringLiteral("Já existem 4 saldos iniciais de %1").arg(year()));
    driver().click(screen()->btnCopiar);
    EXPECT_EQ(figures(kPerdas), QStringLiteral("50.000,00 D 12.000,00 C 0,00 D 38.000,00 D"));

    // Next year: the closings become its openings.
    ASSERT_TRUE(driver().focus(screen()->medAno));
    driver().typeText(screen()->medAno, QString::number(year() + 1));
    load();
    EXPECT_EQ(ScreenDriver::rowCount(screen()->dbgPadrao), 4);
    EXPECT_EQ(figures(kPerdas), QStringLiteral("0,00 D 0,00 D 0,00 D 0,00 D"));
    dlg().expectMessage(mrOk, QStringLiteral("4 saldos iniciais de %1 copiados").arg(year() + 1));
    driver().click(screen()->btnCopiar);
    EXPECT_EQ(figures(kPerdas), QStringLiteral("38.000,00 D 0,00 D 0,00 D 38.000,00 D"));
    EXPECT_EQ(figures(kProvisoes), QStringLiteral("19.300,00 D 0,00 D 0,00 D 19.300,00 D"));
    dlg().expectMessage(mrYes, QStringLiteral("Deseja substituí-los"));
    dlg().expectMessage(mrOk, QStringLiteral("copiados"));
    driver().click(screen()->btnCopiar);
    EXPECT_EQ(figures(kPerdas), QStringLiteral("38.000,00 D 0,00 D 0,00 D 38.000,00 D"));
}

// "Lista Parte B" previews what the list shows, to the cent, with each account's movements.
TEST_F(ParteBFixture, ListaParteBPreviewsTheAccountsWithTheirMovements)
{
    load();
    bool shown = false;
    dlg().expectModal([&](QWidget* form) {
        auto* preview = qobject_cast<reports::ReportPreviewDialog*>(form);
        EXPECT_NE(preview, nullptr);
        if (!preview) {
            return classlib::mrCancel;
        }
        shown = true;
        const reports::ReportModel& m = preview->model();
        EXPECT_EQ(m.kind(), reports::ReportKind::PartB);
        EXPECT_EQ(m.subtitle(), QStringLiteral("Lista Parte B - Contas, Saldos e Lançamentos da Parte B"));
        EXPECT_EQ(m.data().partB.size(), ScreenDriver::rowCount(screen()->dbgPadrao));
        for (const reports::PartBAccount& a : m.data().partB) {
            if (a.code == kProvisoes) {
                EXPECT_DOUBLE_EQ(a.closing, 19300.0);
                EXPECT_EQ(a.closingSide, QStringLiteral("D"));
                EXPECT_EQ(a.movements.size(), 2);
                if (a.movements.size() == 2) {
                    EXPECT_EQ(a.movements.at(1).reference, QStringLiteral("3.01"));
                    EXPECT_EQ(a.movements.at(1).side, QStringLiteral("C"));
                }
            }
        }
        EXPECT_EQ(preview->previewPageCount(), m.pages().size());
        return classlib::mrCancel;
    });
    driver().click(screen()->sbtListaA);
    EXPECT_TRUE(shown);
}

// The account's limit date and related CNPJ are typed in the list too; a short CNPJ is the
// server's refusal, the row kept until it is corrected.
TEST_F(ParteBFixture, TheLimitDateAndTheCnpjOfAnAccount)
{
    load();
    driver().click(screen()->sbtIncluir);
    driver().typeIntoCell(screen()->dbgPadrao, QStringLiteral("CDCONTCTBLB"), QStringLiteral("411010010"));
    driver().typeIntoCell(screen()->dbgPadrao, QStringLiteral("DSCONTA"), QStringLiteral("Juros de controlada"));
    driver().typeIntoCell(screen()->dbgPadrao, QStringLiteral("DTLIMITE"), QStringLiteral("3112%1").arg(year() + 5));
    driver().typeIntoCell(screen()->dbgPadrao, QStringLiteral("NRCNPJ"), QStringLiteral("1234"));
    dlg().expectError(QStringLiteral("O CNPJ deve ter 14 dígitos"));
    driver().click(screen()->sbtConfirmar);
    ASSERT_EQ(screen()->cdsContasParteB->State(), classlib::TDataSetState::Insert);
    driver().typeIntoCell(screen()->dbgPadrao, QStringLiteral("NRCNPJ"), QStringLiteral("12345678000190"));
    driver().click(screen()->sbtConfirmar);
    ASSERT_EQ(screen()->cdsContasParteB->State(), classlib::TDataSetState::Browse);
    const auto stored =
        server().query(QStringLiteral("SELECT NRCNPJ, DTLIMITE FROM CONTAPARTEB WHERE CDCONTCTBLB = '4.1.1.01.0010'"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().at(0).toString(), QStringLiteral("12345678000190"));
    EXPECT_EQ(stored.first().at(1).toDouble(), classlib::dateToDays(QDate(year() + 5, 12, 31)));
}
