// A compensation over 30 % of the period's adjusted profit is saved only when the user confirms
// it: typed into the grid, confirmed with the command, answered with the keys of the question.
#include "adjustments_AdjustmentTestBase.h"

#include "ScreenDriver.h"
#include "TDBGrid.h"
#include "TDateEditPlus.h"
#include "TMaskEdit.h"
#include "TSpeedButton.h"
#include "TestPaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using classlib::TDataSetState;

namespace {

// Drives the adjustment screen with keys and clicks through saving a compensation one cent over
// its cap, and another exactly at it. Both tests load company 02 with a stored profit, type a row
// that stays in insert state and then press the confirm button, so an expected question has to be
// queued before that click. The outcome is read from the dataset's state, from a row count in the
// server's database and, for the excess that was saved, from the JSON report of a separate
// process.
class CompensationLimitTest : public AdjustmentTest {
protected:
    // Company 02 of the test demo has no adjustments, and its ECD closes only the year: the first
    // quarter's profit typed as 100.000,00 gives a cap of 30.000,00.
    void loadCompany02WithProfit()
    {
        TfrmLalurA* s = screen();
        // Stored through the server call before the screen loads, so the cap already has a profit
        // to work on when a row is confirmed.
        ASSERT_TRUE(s->netLalurA
                        ->call(QStringLiteral("setLucroContabil"),
                               {QStringLiteral("02"), year(), QStringLiteral("T01"), QStringLiteral("I"), 100000.0})
                        .toBool());
        ASSERT_TRUE(focus(s->medCdEmpresa));
        // Home makes the typing start at the first position of the field; the text is compared
        // afterwards because leftover characters would select another company.
        driver().pressKey(Qt::Key_Home);
        driver().typeText(QStringLiteral("02"));
        ASSERT_EQ(s->medCdEmpresa->Text().trimmed(), QStringLiteral("02"));
        ASSERT_TRUE(focus(s->depFinal));
        driver().pressKey(Qt::Key_Home);
        // Only digits are typed: for a year of 2026 the keys are 31032026 and the date read back
        // is 31 March.
        driver().typeText(QStringLiteral("3103%1").arg(year()));
        ASSERT_EQ(s->depFinal->Date(), QDate(year(), 3, 31));
        load();
        // The empty list is what makes "Já utilizado: 0,00" true in the expected question.
        ASSERT_TRUE(s->cdsLancParteA->IsEmpty());
    }

    // A new compensation typed into the list: code, relationship, history and amount.
    void typeCompensation(const QString& amount)
    {
        TfrmLalurA* s = screen();
        driver().click(s->sbtIncluir);
        ASSERT_EQ(s->cdsLancParteA->State(), TDataSetState::Insert);
        driver().typeIntoCell(s->dbgPadrao, QStringLiteral("CDLANCAMENT"), QStringLiteral("5.01"));
        driver().typeIntoCell(s->dbgPadrao, QStringLiteral("IDRELACAO"), QStringLiteral("4"));
        driver().typeIntoCell(s->dbgPadrao, QStringLiteral("DSHISTLANC"), QStringLiteral("Prejuízo de 2024"));
        driver().typeIntoCell(s->dbgPadrao, QStringLiteral("VRLANCAMENT"), amount);
        // The type is not typed: it follows from code 5.01, and storedCompensations() counts by
        // it.
        ASSERT_EQ(s->cdsLancParteAIDTIPOLANC->AsString(), QStringLiteral("P"));
    }

    int storedCompensations()
    {
        // Asks the database, not the dataset, so a row still in insert state is not counted. COUNT
        // yields one row even when nothing matches, hence value(0) twice.
        return server()
            .query(QStringLiteral("SELECT COUNT(*) FROM LANCPARTEA WHERE CDEMPRESA = '02' AND IDTIPOLANC = 'P'"))
            .value(0)
            .value(0)
            .toInt();
    }
};

TEST_F(CompensationLimitTest, OverTheLimitItIsSavedOnlyWhenTheUserSaysYes)
{
    loadCompany02WithProfit();
    TfrmLalurA* s = screen();
    // 30 % of 100.000,00 is 30.000,00, so this is the smallest excess that can be typed in cents.
    typeCompensation(QStringLiteral("30000,01"));
    // A fragment of the question, not all of it; its closing sentence is checked separately below.
    const QString figures = QStringLiteral("do período T01.\r\nLucro ajustado: 100.000,00\r\nLimite: 30.000,00\r\n"
                                           "Já utilizado: 0,00\r\nRestante: 30.000,00\r\n"
                                           "Valor desta compensação: 30.000,01");
    dlg().expectMessage(classlib::mrNo, figures);
    driver().click(s->sbtConfirmar);
    EXPECT_TRUE(dlg().pending().isEmpty()) << dlg().pending().join(u'\n').toStdString();
    EXPECT_EQ(s->cdsLancParteA->State(), TDataSetState::Insert) << "Não keeps the row in edit";
    EXPECT_EQ(storedCompensations(), 0);
    ASSERT_FALSE(shownTexts().isEmpty());
    EXPECT_TRUE(shownTexts().last().endsWith(QStringLiteral("Deseja gravar a compensação mesmo assim?")));

    // The same figures are due again: the answer No stored nothing, so the used amount is still
    // 0,00 and the remainder 30.000,00.
    dlg().expectMessage(classlib::mrYes, figures);
    // Limits calls() to the second confirmation; a limit request made by the first cannot satisfy
    // the check.
    markCalls();
    driver().click(s->sbtConfirmar);
    EXPECT_EQ(s->cdsLancParteA->State(), TDataSetState::Browse);
    EXPECT_EQ(storedCompensations(), 1);
    EXPECT_TRUE(calls().contains(QStringLiteral("getLimiteCompensacao")));
    EXPECT_TRUE(dlg().unexpected().isEmpty()) << dlg().unexpected().join(u'\n').toStdString();

    // The check reports what was confirmed.
    QProcess check;
    check.start(QString::fromUtf8(testsupport::ecfBinary()),
                {QStringLiteral("check"), QStringLiteral("--database"), server().databasePath(),
                 QStringLiteral("--company"), QStringLiteral("02"), QStringLiteral("--year"), QString::number(year()),
                 QStringLiteral("--tax"), QStringLiteral("IRPJ"), QStringLiteral("--periods"),
                 QStringLiteral("quarterly"), QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_TRUE(check.waitForFinished(30000));
    // Exit code 1 is the expected result with a finding to report; the JSON is still read from
    // standard output.
    EXPECT_EQ(check.exitCode(), 1);
    const QJsonArray findings =
        QJsonDocument::fromJson(check.readAllStandardOutput()).object().value(QStringLiteral("findings")).toArray();
    QStringList rules;
    for (const QJsonValue& f : findings) {
        rules << f.toObject().value(QStringLiteral("rule")).toString();
        if (rules.last() == QLatin1String("LIMITE_COMPENSACAO")) {
            EXPECT_EQ(f.toObject().value(QStringLiteral("figures")).toString(),
                      QStringLiteral("linha 171 100.000,00; limite 30% 30.000,00; compensado 30.000,01"));
        }
    }
    // Needed besides the loop, which would pass without comparing any figures if the rule were
    // absent.
    EXPECT_TRUE(rules.contains(QStringLiteral("LIMITE_COMPENSACAO"))) << rules.join(u' ').toStdString();
}

// At the limit, and for the other kinds, nothing is asked.
TEST_F(CompensationLimitTest, AtTheLimitNothingIsAsked)
{
    loadCompany02WithProfit();
    TfrmLalurA* s = screen();
    // Equal to the cap, so only a strictly greater amount may ask. No answer is queued: a question
    // would turn up in unexpected().
    typeCompensation(QStringLiteral("30000,00"));
    driver().click(s->sbtConfirmar);
    EXPECT_EQ(s->cdsLancParteA->State(), TDataSetState::Browse);
    EXPECT_EQ(storedCompensations(), 1);
    EXPECT_TRUE(dlg().unexpected().isEmpty()) << dlg().unexpected().join(u'\n').toStdString();
}

} // namespace
