// The window "Demonstração do Lucro Real" from the screen's toolbar: the accounting profit typed
// into its cell, the real profit and the tax it shows, and a summing line opened as the list.
#include "adjustments_AdjustmentTestBase.h"

#include "DemonstracaoLucro.h"
#include "LalurAUnit.h"
#include "ScreenDriver.h"
#include "TMaskEdit.h"
#include "TSpeedButton.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using classlib::TDataSetState;

namespace {

class DemonstrationTest : public AdjustmentTest {
protected:
    static int rowOf(QTableWidget* grid, const QString& code, const QString& text = {})
    {
        for (int r = 0; r < grid->rowCount(); ++r) {
            if (grid->item(r, 0)->text() == code && (text.isEmpty() || grid->item(r, 1)->text() == text)) {
                return r;
            }
        }
        return -1;
    }
    static QString cell(QTableWidget* grid, const QString& code, int column, const QString& text = {})
    {
        const int r = rowOf(grid, code, text);
        return r < 0 ? QStringLiteral("?") : grid->item(r, column)->text();
    }
    // The cell's editor once a key opened it (the focus under the offscreen platform may not
    // follow it), else the grid.
    static QWidget* keyTarget(QTableWidget* grid)
    {
        if (auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget()); e && grid->isAncestorOf(e)) {
            return e;
        }
        const auto editors = grid->findChildren<QLineEdit*>();
        return editors.isEmpty() ? static_cast<QWidget*>(grid) : editors.last();
    }
    // Each key as the keyboard sends it: the first opens the cell's editor, the rest go into it.
    static void typeKeys(QTableWidget* grid, const QString& text)
    {
        for (const QChar c : text) {
            QTest::keyClick(keyTarget(grid), c.toLatin1());
        }
    }
    // The keys of a user on the focused grid.
    static void focusCell(QTableWidget* grid, int row, int column)
    {
        grid->activateWindow();
        grid->setFocus();
        grid->setCurrentCell(row, column);
    }
};

constexpr int kYearColumn = 2;
constexpr int kFirstQuarterColumn = 3;

// Company 02 has no ECD and no adjustments: the profit typed for the first quarter is the real
// profit; IRPJ 15 % of 100.000,00 plus 10 % of the 40.000,00 above 60.000,00.
TEST_F(DemonstrationTest, TheProfitTypedInTheWindowGivesTheRealProfitAndTheTax)
{
    TfrmLalurA* s = screen();
    ASSERT_TRUE(focus(s->medCdEmpresa));
    driver().pressKey(Qt::Key_Home);
    driver().typeText(QStringLiteral("02"));
    load();
    ASSERT_TRUE(s->btnDemonstracao->Enabled());
    QStringList seen;
    dlg().expectModal([&](QWidget* form) {
        auto* w = static_cast<TfrmDemonstracaoLucro*>(form);
        QTableWidget* grid = w->grdDemonstracao;
        seen << cell(grid, QString(), kFirstQuarterColumn, QStringLiteral("Origem do lucro líquido (linha 2)"));
        focusCell(grid, rowOf(grid, QStringLiteral("2")), kFirstQuarterColumn);
        typeKeys(grid, QStringLiteral("100000,00"));
        QTest::keyClick(keyTarget(grid), Qt::Key_Return);
        QApplication::processEvents(); // the item view commits the editor's text on its next turn
        seen << cell(grid, QString(), kFirstQuarterColumn, QStringLiteral("Origem do lucro líquido (linha 2)"));
        seen << cell(grid, QStringLiteral("175"), kFirstQuarterColumn);
        seen << cell(grid, QString(), kFirstQuarterColumn, QStringLiteral("IRPJ (15%)"));
        seen << cell(grid, QString(), kFirstQuarterColumn, QStringLiteral("Adicional (10%)"));
        seen << cell(grid, QString(), kFirstQuarterColumn, QStringLiteral("IRPJ devido (memória)"));
        // The year of company 02 comes from its ECD.
        seen << cell(grid, QString(), kYearColumn, QStringLiteral("Origem do lucro líquido (linha 2)"));
        return classlib::mrCancel;
    });
    markCalls();
    driver().click(s->btnDemonstracao);
    EXPECT_TRUE(dlg().pending().isEmpty());
    EXPECT_EQ(seen, (QStringList{QStringLiteral("não informado"), QStringLiteral("informado pelo usuário"),
                                 QStringLiteral("100.000,00"), QStringLiteral("15.000,00"), QStringLiteral("4.000,00"),
                                 QStringLiteral("19.000,00"), QStringLiteral("saldos de resultado da ECD (I355)")}));
    EXPECT_TRUE(calls().contains(QStringLiteral("setLucroContabil")));
    EXPECT_DOUBLE_EQ(server()
                         .query(QStringLiteral("SELECT VRLUCRO FROM LUCROCONTABIL WHERE CDEMPRESA = '02' AND "
                                               "IDPERIODO = 'T01' AND IDTRIBUTO = 'I'"))
                         .value(0)
                         .value(0)
                         .toDouble(),
                     100000.0);
    EXPECT_TRUE(dlg().unexpected().isEmpty()) << dlg().unexpected().join(u'\n').toStdString();
}

// Enter on the first quarter's sum of additions loads the quarter and leaves only additions.
TEST_F(DemonstrationTest, ASumOfAdditionsOpensTheListFilteredToThem)
{
    load();
    TfrmLalurA* s = screen();
    dlg().expectModal([&](QWidget* form) {
        auto* w = static_cast<TfrmDemonstracaoLucro*>(form);
        focusCell(w->grdDemonstracao, rowOf(w->grdDemonstracao, QStringLiteral("93")), kFirstQuarterColumn);
        QTest::keyClick(w->grdDemonstracao, Qt::Key_Return);
        EXPECT_EQ(w->periodoEscolhido, QStringLiteral("T01"));
        return w->result() == QDialog::Accepted ? classlib::mrOk : classlib::mrCancel;
    });
    driver().click(s->btnDemonstracao);
    EXPECT_TRUE(dlg().pending().isEmpty());
    EXPECT_EQ(classlib::daysToDate(lalurAUnit.dtInicial), QDate(year(), 1, 1));
    EXPECT_EQ(classlib::daysToDate(lalurAUnit.dtFinal), QDate(year(), 3, 31));
    QStringList codes;
    for (s->cdsLancParteA->First(); !s->cdsLancParteA->Eof(); s->cdsLancParteA->Next()) {
        EXPECT_EQ(s->cdsLancParteAIDTIPOLANC->AsString(), QStringLiteral("A"));
        codes << s->cdsLancParteACDLANCAMENT->AsString();
    }
    EXPECT_EQ(codes, (QStringList{QStringLiteral("2.02"), QStringLiteral("2.06")}));
    // Entering the header again shows the next selection whole.
    ASSERT_TRUE(focus(s->medCdEmpresa));
    EXPECT_FALSE(s->cdsLancParteA->Filtered());
    EXPECT_TRUE(dlg().unexpected().isEmpty()) << dlg().unexpected().join(u'\n').toStdString();
}

} // namespace

namespace {

// A loss of the period goes to Part B in two clicks: the window's button, then Sim.
TEST_F(DemonstrationTest, ALossOfThePeriodIsRecordedInPartBInTwoClicks)
{
    TfrmLalurA* s = screen();
    ASSERT_TRUE(s->netLalurA
                    ->call(QStringLiteral("setLucroContabil"),
                           {QStringLiteral("02"), year(), QStringLiteral("T01"), QStringLiteral("I"), -40000.0})
                    .toBool());
    ASSERT_TRUE(focus(s->medCdEmpresa));
    driver().pressKey(Qt::Key_Home);
    driver().typeText(QStringLiteral("02"));
    load();
    const QString account = QStringLiteral("PF%1T01").arg(year());
    QStringList seen;
    dlg().expectModal([&](QWidget* form) {
        auto* w = static_cast<TfrmDemonstracaoLucro*>(form);
        seen << w->lblPrejuizo->text();
        EXPECT_TRUE(w->btnRegistraPrejuizo->isVisible());
        dlg().expectMessage(classlib::mrYes, QStringLiteral("Registrar na Parte B o prejuízo fiscal de 40.000,00 do "
                                                            "1º Trimestre, com o indicador PF, na conta %1")
                                                 .arg(account));
        QTest::mouseClick(w->btnRegistraPrejuizo, Qt::LeftButton);
        seen << w->lblPrejuizo->text();
        EXPECT_FALSE(w->btnRegistraPrejuizo->isVisible()) << "nothing is left to record";
        return classlib::mrCancel;
    });
    driver().click(s->btnDemonstracao);
    EXPECT_TRUE(dlg().pending().isEmpty()) << dlg().pending().join(u'\n').toStdString();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen.at(0).contains(QStringLiteral("1º Trimestre: prejuízo fiscal de 40.000,00 (registrado na Parte B: "
                                                   "0,00)")))
        << seen.at(0).toStdString();
    EXPECT_TRUE(seen.at(1).contains(QStringLiteral("(registrado na Parte B: 40.000,00)"))) << seen.at(1).toStdString();
    const auto movement = server().query(
        QStringLiteral("SELECT CDCONTCTBLB, VRLANCAMENT, IDINDICADOR FROM LANCPARTEB WHERE CDEMPRESA = '02'"));
    ASSERT_EQ(movement.size(), 1);
    EXPECT_EQ(movement.at(0).at(0).toString(), account);
    EXPECT_DOUBLE_EQ(movement.at(0).at(1).toDouble(), 40000.0);
    EXPECT_EQ(movement.at(0).at(2).toString(), QStringLiteral("PF"));
    EXPECT_EQ(server()
                  .query(QStringLiteral("SELECT COUNT(*) FROM CONTAPARTEB WHERE CDEMPRESA = '02' AND CDCONTCTBLB = ?"),
                         {account})
                  .value(0)
                  .value(0)
                  .toInt(),
              1);
    EXPECT_TRUE(dlg().unexpected().isEmpty()) << dlg().unexpected().join(u'\n').toStdString();
}

} // namespace
