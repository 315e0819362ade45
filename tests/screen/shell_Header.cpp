// Creation defaults, the selection header's checks and the load of the adjustments.
#include "ScreenFixture.h"

#include "DataPacket.h"
#include "HostSettings.h"
#include "TAction.h"
#include "TComboBox.h"
#include "TDBGrid.h"
#include "TDateEditPlus.h"
#include "TMaskEdit.h"
#include "TNumberEdit.h"
#include "TPageControl.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"

#include <QDate>

using classlib::dateToDays;

namespace {

// Checks what the selection header holds at creation, what it refuses and what it sends when the
// focus leaves it. Fields are filled through retype and the load follows from moving the focus
// out, so a test reads the server call's arguments, the rows and the totals afterwards. Entering
// the header empties the list again, which is why a test that needs a full list must not touch a
// header field by focus after load(). The screen keeps the loaded period in dtInicial and dtFinal,
// and these are compared as day numbers. The refusals run as one parameterised test over a table.
class HeaderTest : public ScreenFixture {
protected:
    // Needs at least one logged call, since last() may not be used on an empty list. The order is
    // company, start date, end date, tax letter.
    QVariantList lastArgs() const { return screen()->netLalurA->callLog().last().args; }
    int year() const { return QDate::currentDate().year(); }
    // Empties the field and types the text, as a user replaces what a field holds.
    void retype(QWidget* field, const QString& text)
    {
        driver().clearText(field);
        driver().typeText(text);
    }
    // An invalid date stands for an empty field: it is cleared and nothing is typed. 2 June 2026
    // is typed as 02062026.
    void retype(QWidget* field, const QDate& date)
    {
        retype(field, date.isValid() ? date.toString(QStringLiteral("ddMMyyyy")) : QString());
    }
};

TEST_F(HeaderTest, CreationDefaults)
{
    TfrmLalurA* s = screen();
    EXPECT_EQ(s->Caption(), QStringLiteral("Registro de Ajustes do Período Base (Parte A)"));
    EXPECT_EQ(s->medCdEmpresa->displayText(), QStringLiteral("01"));
    EXPECT_FALSE(s->medNmEmpresa->Text().isEmpty());
    EXPECT_EQ(s->depInicial->Date(), QDate(year(), 1, 1));
    EXPECT_EQ(s->depFinal->Date(), QDate(year(), 12, 31));
    EXPECT_EQ(s->cboTributo->Text(), QStringLiteral("IRPJ"));
    EXPECT_FALSE(s->tshFormulario->Enabled());
    EXPECT_EQ(focused(), s->medCdEmpresa);
    EXPECT_TRUE(s->cdsLancParteA->IsEmpty());
    EXPECT_FALSE(boContasFocado);
    EXPECT_FALSE(boLancamentosFocado);
    EXPECT_TRUE(calls().filter(QStringLiteral("GetLancParteA")).isEmpty()) << "nothing loads at creation";
}

TEST_F(HeaderTest, UnknownDefaultCompanyLeavesCodeAndNameEmpty)
{
    // The default company has to be set while no screen exists, so that the new one is created
    // with it. Code 77 is not in the demo, and neither the code nor a name may be left standing.
    destroyScreen();
    HostSettings::setEmprProc(QStringLiteral("77"));
    openScreen();
    EXPECT_EQ(screen()->medCdEmpresa->Text(), QString());
    EXPECT_EQ(screen()->medNmEmpresa->Text(), QString());
}

TEST_F(HeaderTest, LeavingTheHeaderLoadsTheSelection)
{
    TfrmLalurA* s = screen();
    load();
    EXPECT_EQ(calls(), QStringList{QStringLiteral("GetLancParteA")});
    const QVariantList args = lastArgs();
    ASSERT_EQ(args.size(), 4);
    EXPECT_EQ(args[0].toString(), QStringLiteral("01"));
    EXPECT_EQ(args[1].toDate(), QDate(year(), 1, 1));
    EXPECT_EQ(args[2].toDate(), QDate(year(), 12, 31));
    // The combo shows IRPJ, but the server gets the letter I.
    EXPECT_EQ(args[3].toString(), QStringLiteral("I"));

    ASSERT_FALSE(s->cdsLancParteA->IsEmpty()) << "the demo has adjustments this year";
    EXPECT_FALSE(s->cdsTabelas->IsEmpty());
    // The mirror has to hold the same number of rows as the list, as the totals below are taken
    // from it.
    EXPECT_EQ(s->cdsLancParteAEspelho->RecordCount(), s->cdsLancParteA->RecordCount());

    // Rows in index order (date, code), all of the selection; totals from the mirror.
    double adicoes = 0;
    double exclusoes = 0;
    // A pair compares its date first and its code second, so on one day 2.01 must come before
    // 2.08. The start value -1 lies before the date of each row, which lets the first comparison
    // pass, and equal keys are allowed.
    QPair<double, QString> previous{-1, {}};
    for (s->cdsLancParteA->First(); !s->cdsLancParteA->Eof(); s->cdsLancParteA->Next()) {
        const QPair<double, QString> key{s->cdsLancParteADTLANCAMENT->AsDateTime(),
                                         s->cdsLancParteACDLANCAMENT->AsString()};
        EXPECT_LE(previous, key);
        previous = key;
        EXPECT_EQ(s->cdsLancParteACDEMPRESA->AsString(), QStringLiteral("01"));
        EXPECT_EQ(s->cdsLancParteAIDTRIBUTO->AsString(), QStringLiteral("I"));
        const QString tipo = s->cdsLancParteAIDTIPOLANC->AsString();
        // Kind A counts as an addition and E as an exclusion; a row of another kind goes into
        // neither sum.
        if (tipo == QLatin1String("A")) {
            adicoes += s->cdsLancParteAVRLANCAMENT->AsFloat();
        } else if (tipo == QLatin1String("E")) {
            exclusoes += s->cdsLancParteAVRLANCAMENT->AsFloat();
        }
    }
    // Half a cent of tolerance takes up the rounding of summed doubles without hiding a difference
    // of one cent.
    EXPECT_NEAR(s->nedAdicao->Number(), adicoes, 0.005);
    EXPECT_NEAR(s->nedExclusao->Number(), exclusoes, 0.005);

    EXPECT_TRUE(s->actIncluir->Enabled());
    EXPECT_TRUE(s->actAlterar->Enabled());
    EXPECT_TRUE(s->actExcluir->Enabled());
    EXPECT_FALSE(s->actConfirmar->Enabled());
    EXPECT_FALSE(s->actCancelar->Enabled());
    EXPECT_TRUE(s->btnImportar->Enabled());
    EXPECT_TRUE(s->medCdEmpresa->isEnabled());
    // The loaded period is kept as day numbers, so the expected dates are converted before
    // comparing.
    EXPECT_DOUBLE_EQ(dtInicial, dateToDays(QDate(year(), 1, 1)));
    EXPECT_DOUBLE_EQ(dtFinal, dateToDays(QDate(year(), 12, 31)));
}

// One refused header: what is typed, the error text and the object name of the control that must
// hold the focus afterwards. The name becomes part of the test's name, so it may hold letters and
// digits but no spaces.
struct Refusal {
    const char* name;
    const char* company;
    QDate start;
    QDate end;
    const char* text;
    const char* focusName;
};

// The fixture already brings the test base class through HeaderTest, so the parameter comes in by
// WithParamInterface; TestWithParam would bring that base in a second time.
class HeaderRefusalTest : public HeaderTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(HeaderRefusalTest, RefusesWithTextAndFocus)
{
    const Refusal& r = GetParam();
    TfrmLalurA* s = screen();
    // The dates first: leaving the code field checks the company.
    retype(s->depInicial, r.start);
    retype(s->depFinal, r.end);
    retype(s->medCdEmpresa, QString::fromLatin1(r.company));
    markCalls();

    // Lined up before the focus moves, because leaving the header is what raises the error.
    dlg().expectError(QString::fromUtf8(r.text));
    EXPECT_FALSE(focus(s->dbgPadrao)) << "the focus stays in the header";
    EXPECT_EQ(shownTexts(), QStringList{QString::fromUtf8(r.text)});
    // Stops here when nothing has the focus, as the next line would use a null pointer.
    ASSERT_NE(focused(), nullptr);
    EXPECT_EQ(focused()->objectName(), QString::fromLatin1(r.focusName));
    EXPECT_TRUE(calls().isEmpty()) << "nothing is sent";
    EXPECT_TRUE(s->cdsLancParteA->IsEmpty());
}

// The table below is built outside a fixture object, where the member year() cannot be called.
const int kYear = QDate::currentDate().year();

// Each row has one thing wrong and the rest valid, so the text can come from that check alone.
// StartAfterEnd uses 2 June against 1 June, the smallest distance that is refused, and expects the
// focus on the end date rather than the start.
INSTANTIATE_TEST_SUITE_P(Header, HeaderRefusalTest,
                         ::testing::Values(Refusal{"UnknownCompany", "99", QDate(kYear, 1, 1), QDate(kYear, 12, 31),
                                                   "Empresa não cadastrada.", "medCdEmpresa"},
                                           Refusal{"EmptyCompany", "", QDate(kYear, 1, 1), QDate(kYear, 12, 31),
                                                   "Empresa deve ser informada.", "medCdEmpresa"},
                                           Refusal{"EmptyStart", "01", QDate(), QDate(kYear, 12, 31),
                                                   "Data inicial deve ser informada.", "depInicial"},
                                           Refusal{"EmptyEnd", "01", QDate(kYear, 1, 1), QDate(),
                                                   "Data final deve ser informada.", "depFinal"},
                                           Refusal{"StartAfterEnd", "01", QDate(kYear, 6, 2), QDate(kYear, 6, 1),
                                                   "Data final deve ser maior ou igual à data inicial.", "depFinal"}),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// The other side of the StartAfterEnd limit: a period of the single day 31 March is accepted and
// loads.
TEST_F(HeaderTest, EqualDatesLoad)
{
    retype(screen()->depInicial, QDate(kYear, 3, 31));
    retype(screen()->depFinal, QDate(kYear, 3, 31));
    load();
    EXPECT_EQ(calls(), QStringList{QStringLiteral("GetLancParteA")});
}

TEST_F(HeaderTest, EnteringTheHeaderEmptiesTheList)
{
    TfrmLalurA* s = screen();
    load();
    ASSERT_FALSE(s->cdsLancParteA->IsEmpty());
    // Moving into a header field is enough; nothing is typed. List, mirror, totals and the
    // commands that need a list must go together, so that no rows stay on show for a selection
    // that may be about to change.
    ASSERT_TRUE(focus(s->depInicial));
    EXPECT_TRUE(s->cdsLancParteA->IsEmpty());
    EXPECT_TRUE(s->cdsLancParteAEspelho->IsEmpty());
    EXPECT_FALSE(s->actIncluir->Enabled());
    EXPECT_FALSE(s->actAlterar->Enabled());
    EXPECT_FALSE(s->actExcluir->Enabled());
    EXPECT_FALSE(s->btnImportar->Enabled());
    EXPECT_FALSE(s->tshFormulario->Enabled());
    EXPECT_DOUBLE_EQ(s->nedAdicao->Number(), 0.0);
    EXPECT_DOUBLE_EQ(s->nedExclusao->Number(), 0.0);

    // Leaving it again unchanged reloads the same selection.
    markCalls();
    // The mark above drops the first load from the log, so the one call seen here belongs to the
    // second.
    load();
    EXPECT_EQ(calls(), QStringList{QStringLiteral("GetLancParteA")});
    EXPECT_FALSE(s->cdsLancParteA->IsEmpty());
}

TEST_F(HeaderTest, VerifyReplacesTheRowsByTheServers)
{
    TfrmLalurA* s = screen();
    load();
    const int rows = s->cdsLancParteA->RecordCount();
    // Another desk saves an adjustment meanwhile.
    testsupport::query(server().databasePath(),
                       QStringLiteral("INSERT INTO LANCPARTEA (CDEMPRESA, DTLANCAMENT, CDLANCAMENT, DSLANCAMENT, "
                                      "IDTIPOLANC, IDRELACAO, DSHISTLANC, VRLANCAMENT, CDCONTCTBLB, IDTRIBUTO, "
                                      "NRSEQLALURA) VALUES ('01', ?, '2.08', 'Brindes', 'A', '4', 'De outra mesa', 5, "
                                      "NULL, 'I', 900002)"),
                       {dateToDays(QDate(year(), 2, 1))}, testsupport::Access::Write);
    markCalls();
    driver().click(s->sbtVerificar);
    // Verify asks the server with the same call as leaving the header does, so the row written
    // meanwhile appears and the count rises by exactly one.
    EXPECT_EQ(calls(), QStringList{QStringLiteral("GetLancParteA")});
    EXPECT_EQ(s->cdsLancParteA->RecordCount(), rows + 1);
    EXPECT_TRUE(s->cdsLancParteA->Locate(QStringLiteral("NRSEQLALURA"), 900002.0));
}

TEST_F(HeaderTest, OneDigitCompanyIsNormalisedBeforeLookupAndLoad)
{
    TfrmLalurA* s = screen();
    // The user types 1; the field must show 01 and the server must be sent 01, and the name shows
    // that the lookup found the company.
    retype(s->medCdEmpresa, QStringLiteral("1"));
    load();
    EXPECT_EQ(s->medCdEmpresa->displayText(), QStringLiteral("01"));
    EXPECT_FALSE(s->medNmEmpresa->Text().isEmpty());
    EXPECT_EQ(lastArgs().value(0).toString(), QStringLiteral("01"));
}

TEST_F(HeaderTest, TaxLetterSent)
{
    const struct {
        int item;
        const char* letter;
    } cases[] = {{0, "I"}, {1, "C"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(focus(screen()->cboTributo));
        // Home gives each turn the same starting point, whatever the turn before left selected.
        // Item 0 then needs no Down key and sends I, item 1 needs one and sends C.
        driver().pressKey(Qt::Key_Home);
        for (int i = 0; i < c.item; ++i) {
            driver().pressKey(Qt::Key_Down);
        }
        // Checked before the load, so that a key press that missed is not taken for a wrong
        // letter.
        ASSERT_EQ(screen()->cboTributo->currentIndex(), c.item);
        load();
        EXPECT_EQ(lastArgs().value(3).toString(), QString::fromLatin1(c.letter)) << c.letter;
        for (screen()->cdsLancParteA->First(); !screen()->cdsLancParteA->Eof(); screen()->cdsLancParteA->Next()) {
            EXPECT_EQ(screen()->cdsLancParteAIDTRIBUTO->AsString(), QString::fromLatin1(c.letter));
        }
    }
}

TEST_F(HeaderTest, ErrorTextOfTheServerKeepsTheList)
{
    TfrmLalurA* s = screen();
    load();
    const int rows = s->cdsLancParteA->RecordCount();
    // The period of the successful load, 1 January, kept to compare with after the failed one.
    const double inicial = dtInicial;

    // A tax the server does not know answers with an error text in element 0. A rule of the load:
    // no user can choose such a tax, and entering the header empties the list, so the selection
    // is set directly to reach an error answer over a full list.
    s->cboTributo->addItem(QStringLiteral("XPTO"));
    s->cboTributo->SetItemIndex(2);
    // The start date is moved to 1 February so that the two periods differ: if the failed load had
    // taken over the new selection, dtInicial would no longer equal the value kept above.
    s->depInicial->SetQDate(QDate(kYear, 2, 1));
    dlg().expectError();
    markCalls();
    driver().click(s->sbtVerificar);
    EXPECT_EQ(calls(), QStringList{QStringLiteral("GetLancParteA")});
    EXPECT_EQ(dlg().shown().size(), 1);
    // An error answer must leave both the rows and the remembered period as the last good load set
    // them.
    EXPECT_EQ(s->cdsLancParteA->RecordCount(), rows);
    EXPECT_DOUBLE_EQ(dtInicial, inicial);
}

} // namespace
