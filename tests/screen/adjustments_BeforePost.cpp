// The checks before an adjustment is saved, the date bounds and the values stored. Rows are typed
// and saved with the toolbar; the refusal table is a rule of the save: each case breaks one field
// of the typed row directly, and the display texts are the fields' own rule.
#include "adjustments_AdjustmentTestBase.h"

#include "ScreenDriver.h"

namespace {

// One way to spoil a valid row, with everything the refused save must then show: the message,
// where the focus lands, which page is in front and which server calls were made.
struct Refusal {
    const char* name;
    std::function<void(TfrmLalurA*, double first, double last)> breakRow; // on a valid type-4 row
    QString text;
    QString focus; // field in the grid, or the control's name
    bool detailPage;
    QStringList calls; // server calls made by the refused post
};

// The parameter interface is added to the ordinary fixture, so every Refusal runs as its own test
// on a freshly opened screen, and no case sees a row left by another.
class BeforePostRefusals : public AdjustmentTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(BeforePostRefusals, ShowsTheTextFocusesTheFieldAndSendsNothing)
{
    const Refusal& c = GetParam();
    load();
    TfrmLalurA* s = screen();
    // Relationship 4 is saved without a Part B account or account lines, so the typed row is valid
    // as it stands and the refusal can come only from what breakRow changes.
    newRow(QStringLiteral("2.08"), QStringLiteral("4"), 10.0);
    c.breakRow(s, dtInicial, dtFinal);
    // Marked after the row is typed and broken, so that calls made by those steps, such as
    // getProximoCodigo on insert, do not count against the save.
    markCalls();
    dlg().expectError(c.text);

    EXPECT_TRUE(postRefused());
    // With no text shown the index is -1, for which value() gives an empty string, so the check
    // fails normally instead of reading outside the list.
    EXPECT_EQ(shownTexts().value(shownTexts().size() - 1), c.text);
    EXPECT_EQ(focusedField(), c.focus);
    EXPECT_EQ(onDetailPage(), c.detailPage);
    EXPECT_EQ(calls(), c.calls);
    EXPECT_EQ(s->cdsLancParteA->State(), classlib::TDataSetState::Insert) << "the row keeps what was typed";
    // Passing also means that the expected error was the only dialog: a second message from a
    // later check would be listed here.
    EXPECT_TRUE(dlg().unexpected().isEmpty()) << dlg().unexpected().join(QStringLiteral("; ")).toStdString();
}

using F = TfrmLalurA;
const QStringList none;
// Type 3 has account lines: showing the detail page loads them.
const QStringList detalhe{QStringLiteral("getContasLancParteA")};

// The name of each case becomes part of the test's name, so it must be unique and hold only
// letters, digits or underscores. The two period cases use the nearest days outside it, first - 1
// and last + 1; the bounds themselves are accepted in a test below.
INSTANTIATE_TEST_SUITE_P(
    Checks, BeforePostRefusals,
    ::testing::Values(
        Refusal{"NoDate", [](F* s, double, double) { s->cdsLancParteADTLANCAMENT->Clear(); },
                u"Data do lançamento deve ser informada."_qs, "DTLANCAMENT", false, none},
        Refusal{"DayBeforePeriod",
                [](F* s, double first, double) { s->cdsLancParteADTLANCAMENT->SetAsDateTime(first - 1); },
                u"Data do lançamento fora do intervalo informado."_qs, "DTLANCAMENT", false, none},
        Refusal{"DayAfterPeriod",
                [](F* s, double, double last) { s->cdsLancParteADTLANCAMENT->SetAsDateTime(last + 1); },
                u"Data do lançamento fora do intervalo informado."_qs, "DTLANCAMENT", false, none},
        Refusal{"NoCode", [](F* s, double, double) { s->cdsLancParteACDLANCAMENT->Clear(); },
                u"Código do lançamento deve ser informado."_qs, "CDLANCAMENT", false, none},
        Refusal{"NoRelationship", [](F* s, double, double) { s->cdsLancParteAIDRELACAO->Clear(); },
                u"Tipo do relacionamento deve ser informado."_qs, "IDRELACAO", false, none},
        Refusal{"NoHistory",
                [](F* s, double, double) { s->cdsLancParteADSHISTLANC->SetAsString(QStringLiteral("  ")); },
                u"Descrição do histórico deve ser informada."_qs, "DSHISTLANC", false, none},
        Refusal{"DuplicateOfSavedRow",
                [](F* s, double, double) {
                    // Code and date are both moved onto those of a saved row. The typed row began
                    // as 2.08 on the default date, 31 December.
                    s->cdsLancParteACDLANCAMENT->SetAsString(QStringLiteral("2.06"));
                    s->cdsLancParteADTLANCAMENT->SetAsQDate(QDate(QDate::currentDate().year(), 3, 31));
                },
                u"Lançamento já cadastrado."_qs, "CDLANCAMENT", false, none},
        Refusal{
            "Type1WithoutPartB",
            [](F* s, double, double) { s->cdsLancParteAIDRELACAO->SetAsString(QStringLiteral("1")); },
            u"Para lançamentos com o relacionamento do tipo 1 ou 3, é preciso informar a conta contábil utilizada na parte B do Lalur."_qs,
            "dbeContaParteB", true, none},
        Refusal{"Type3SyntheticPartB",
                [](F* s, double, double) {
                    // An account is filled in so that the check for a missing one passes and the
                    // refusal comes from the account itself. It is one level above 2.1.1.02.0003,
                    // which the last case uses as a valid account.
                    s->cdsLancParteAIDRELACAO->SetAsString(QStringLiteral("3"));
                    s->cdsLancParteACDCONTCTBLB->SetAsString(QStringLiteral("2.1.1.02"));
                },
                u"Conta Contábil não cadastrada."_qs, "dbeContaParteB", true, detalhe},
        Refusal{
            "ZeroType2",
            [](F* s, double, double) {
                // The amount of a type 2 row comes from its account lines, so a zero gets a text
                // pointing to the detail tab, although the focus stays on the amount in the grid.
                s->cdsLancParteAIDRELACAO->SetAsString(QStringLiteral("2"));
                s->cdsLancParteAVRLANCAMENT->SetAsFloat(0);
            },
            u"Os valores que compõem este lançamento devem ser informados na aba \"Detalhamento do Lançamento\"."_qs,
            "VRLANCAMENT", false, none},
        Refusal{"ZeroType4", [](F* s, double, double) { s->cdsLancParteAVRLANCAMENT->SetAsFloat(0); },
                u"Valor do lançamento deve ser diferente de 0."_qs, "VRLANCAMENT", false, none},
        Refusal{"ZeroType1",
                [](F* s, double, double) {
                    s->cdsLancParteAIDRELACAO->SetAsString(QStringLiteral("1"));
                    // Type 1 requires a Part B account. Without it the row would have two faults,
                    // and the case would no longer single out the zero amount.
                    s->cdsLancParteACDCONTCTBLB->SetAsString(QStringLiteral("2.1.1.02.0003"));
                    s->cdsLancParteAVRLANCAMENT->SetAsFloat(0);
                },
                u"Valor do lançamento deve ser diferente de 0."_qs, "VRLANCAMENT", false, none}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(AdjustmentTest, FirstAndLastDayOfThePeriodAreAccepted)
{
    load();
    TfrmLalurA* s = screen();
    for (const double when : {dtInicial, dtFinal}) {
        newRow(QStringLiteral("2.08"), QStringLiteral("4"), 10.0);
        // A new row starts on 31 December, so the bound is typed over that default.
        driver().typeIntoCell(s->dbgPadrao, QStringLiteral("DTLANCAMENT"),
                              classlib::daysToDate(when).toString(QStringLiteral("ddMMyyyy")));
        // Moves off the date cell, so that the typed date is taken into the row before the calls
        // are marked and the row is saved.
        ASSERT_TRUE(driver().selectColumn(s->dbgPadrao, QStringLiteral("DSHISTLANC")));
        markCalls();
        EXPECT_FALSE(postRefused());
        // The list is compared in order: the row is stored first, and the other two calls follow
        // it.
        EXPECT_EQ(calls(), (QStringList{"setLancamento", "ExcluiLancLalur", "ApagaParteB"}));
    }
    EXPECT_TRUE(dlg().unexpected().isEmpty());
}

TEST_F(AdjustmentTest, NegativeAmountIsSavedWithoutSign)
{
    load();
    TfrmLalurA* s = screen();
    // newRow types this as "-1234,50", so the sign does reach the cell and it is the save that
    // drops it.
    newRow(QStringLiteral("2.08"), QStringLiteral("4"), -1234.5);
    ASSERT_FALSE(postRefused());
    EXPECT_DOUBLE_EQ(s->cdsLancParteAVRLANCAMENT->AsFloat(), 1234.5);
    EXPECT_EQ(s->cdsLancParteAVRLANCAMENT->DisplayText(), QStringLiteral("1.234,50"));
    // Locate also makes the found row current in the mirror, which the amount read next depends
    // on.
    EXPECT_TRUE(s->cdsLancParteAEspelho->Locate(QStringLiteral("NRSEQLALURA"), s->cdsLancParteANRSEQLALURA->Value()));
    EXPECT_DOUBLE_EQ(s->cdsLancParteAEspelhoVRLANCAMENT->AsFloat(), 1234.5);
}

TEST_F(AdjustmentTest, NewRowDefaults)
{
    load();
    TfrmLalurA* s = screen();
    markCalls();
    driver().click(s->sbtIncluir);
    EXPECT_EQ(calls(), QStringList{QStringLiteral("getProximoCodigo")});
    EXPECT_EQ(s->cdsLancParteACDEMPRESA->AsString(), QStringLiteral("01"));
    EXPECT_EQ(s->cdsLancParteADTLANCAMENT->AsDateTime(), day(12, 31));
    EXPECT_EQ(s->cdsLancParteAVRLANCAMENT->AsFloat(), 0.0);
    // Tells a stored zero from an empty field, a difference the user sees: DisplayTexts shows that
    // a cleared amount displays nothing.
    EXPECT_FALSE(s->cdsLancParteAVRLANCAMENT->IsNull());
    EXPECT_EQ(s->cdsLancParteAIDTRIBUTO->AsString(), QStringLiteral("I"));
    EXPECT_GT(s->cdsLancParteANRSEQLALURA->AsFloat(), 0.0);
    EXPECT_EQ(focusedField(), QStringLiteral("CDLANCAMENT"));
}

TEST_F(AdjustmentTest, DisplayTexts)
{
    load();
    TfrmLalurA* s = screen();
    // This row is never saved, so the values set below, some of which no save would accept, meet
    // no check.
    newRow(QStringLiteral("2.08"), QStringLiteral("3"), 0);
    struct Kind {
        const char* letter;
        QString shown;
    };
    // X stands for a letter with no text of its own and is shown as it is. An unknown relationship
    // behaves differently: 7, set further down, displays as empty.
    for (const Kind& k : {Kind{"A", u"Adição"_qs}, Kind{"E", u"Exclusão"_qs}, Kind{"P", u"Compensação"_qs},
                          Kind{"R", u"Rótulo (Não usar)"_qs}, Kind{"L", u"Lucro"_qs}, Kind{"X", u"X"_qs}}) {
        s->cdsLancParteAIDTIPOLANC->SetAsString(QLatin1String(k.letter));
        EXPECT_EQ(s->cdsLancParteAIDTIPOLANC->DisplayText(), k.shown);
    }
    EXPECT_EQ(s->cdsLancParteAIDRELACAO->DisplayText(), u"3 - Conta Parte B e Conta Contábil"_qs);
    s->cdsLancParteAIDRELACAO->SetAsString(QStringLiteral("7"));
    EXPECT_EQ(s->cdsLancParteAIDRELACAO->DisplayText(), QString());
    s->cdsLancParteAVRLANCAMENT->Clear();
    EXPECT_EQ(s->cdsLancParteAVRLANCAMENT->DisplayText(), QString());
    // Drops the unsaved row, so the screen is not left in insert with values that could not be
    // saved.
    s->cdsLancParteA->Cancel();
}

} // namespace
