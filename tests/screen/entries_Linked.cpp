// Linked entries: the line's amount and side, the checks before posting, the server calls.
#include "accounts_Fixture.h"

#include "Exceptions.h"
#include "TDBGrid.h"

using classlib::TDataSetState;

namespace {

using EntriesTest = AccountsFixture;

TEST_F(EntriesTest, LineAmountAndSideFollowEachEntry)
{
    openAdjustment();
    TfrmLalurA* f = screen();
    lineWithEntry(kContaA, day(3, 10)); // DB 100
    EXPECT_DOUBLE_EQ(f->cdsContasLancParteAVRCDCONTCTBL->AsFloat(), -100);
    EXPECT_EQ(f->cdsContasLancParteAID->AsString(), QStringLiteral("D"));

    // CR 100: the adjustment's amount comes to zero, which Confirmar reports once the entry is saved.
    steps().linkEntryByHand(day(3, 11), QStringLiteral("devem ser informados"));
    EXPECT_DOUBLE_EQ(f->cdsContasLancParteAVRCDCONTCTBL->AsFloat(), 0);
    EXPECT_EQ(f->cdsContasLancParteAID->AsString(), QStringLiteral("C"));
    EXPECT_EQ(f->cdsLancCont->ChangeCount(), 0);
}

TEST_F(EntriesTest, ServerCallsForOneEntryAddedAndOneDeleted)
{
    openAdjustment();
    TfrmLalurA* f = screen();
    lineWithEntry(kContaA, day(3, 10));
    markCalls();
    steps().linkEntryByHand(day(3, 11), QStringLiteral("devem ser informados")); // the amount comes to zero
    const QStringList added = calls();
    ASSERT_GE(added.size(), 6);
    EXPECT_EQ(added.mid(0, 4), (QStringList{QStringLiteral("getProximoCodigoLanc"), QStringLiteral("getPesqLancCont"),
                                            QStringLiteral("ValidaLancCont"), QStringLiteral("setLancamento")}));
    EXPECT_EQ(added.mid(added.size() - 2),
              (QStringList{QStringLiteral("setContasLancParteA"), QStringLiteral("setLancConta")}));

    // The deletes are the record set's own: with the amount at zero the adjustment is left in
    // edit, where the toolbar's Excluir is off.
    markCalls();
    f->cdsLancCont->Delete(); // CR 100 goes: the line is back at -100
    const QStringList deleted = calls();
    ASSERT_GE(deleted.size(), 3);
    EXPECT_EQ(deleted.first(), QStringLiteral("setLancamento"));
    EXPECT_EQ(deleted.mid(deleted.size() - 2),
              (QStringList{QStringLiteral("setContasLancParteA"), QStringLiteral("setLancConta")}));
    EXPECT_DOUBLE_EQ(f->cdsContasLancParteAVRCDCONTCTBL->AsFloat(), -100);

    f->cdsLancCont->Delete(); // the only entry
    EXPECT_DOUBLE_EQ(f->cdsContasLancParteAVRCDCONTCTBL->AsFloat(), 0);
    EXPECT_EQ(f->cdsContasLancParteAID->AsString(), QStringLiteral("C"));
}

// The saved entry posted again unchanged, and a second row for the same posting, whether the
// saved entry's account code is null (made here) or empty (as a packet may bring it). A rule of
// the entry's save: the packet and the posts are set up directly, as no user edits a saved entry.
TEST_F(EntriesTest, AnEntryAlreadyLinkedToTheLineIsRefused)
{
    const QString jaRelacionado = QStringLiteral("Lançamento contábil já relacionado para conta informada.");
    for (const bool emptyAccount : {false, true}) {
        SCOPED_TRACE(emptyAccount ? "empty account code" : "null account code");
        openAdjustment();
        TfrmLalurA* f = screen();
        lineWithEntry(emptyAccount ? kContaB : kContaA, day(3, 10));
        if (emptyAccount) {
            classlib::TDataPacket data = f->cdsLancCont->Data();
            const int column = data.fieldIndex(QStringLiteral("CDCONTCTBL"));
            for (classlib::TRow& row : data.mutableRows()) {
                row[column] = QString();
            }
            const QString filter = f->cdsLancCont->Filter();
            f->cdsLancCont->SetData(data);
            f->cdsLancCont->SetFiltered(false);
            f->cdsLancCont->SetFilter(filter);
            f->cdsLancCont->SetFiltered(true);
            f->AtualizaTotLancA();
        }
        f->cdsLancCont->Edit();
        f->cdsLancContDSHISTLANC->SetAsString(QStringLiteral("outro histórico"));
        dlg().expectError(jaRelacionado);
        EXPECT_THROW(f->cdsLancCont->Post(), classlib::EAbort);
        f->cdsLancCont->Cancel();

        markCalls();
        f->cdsLancCont->Insert();
        f->cdsLancContDTLANCCONT->SetAsQDate(day(3, 10));
        ASSERT_TRUE(f->dbgLancContas->SetSelectedField(f->cdsLancContNRLANCCONT));
        dlg().expectLookup([](classlib::TDataSource*) { return 0; });
        f->dbgLancContasEditButtonClick(f->dbgLancContas);
        dlg().expectError(jaRelacionado);
        EXPECT_THROW(f->cdsLancCont->Post(), classlib::EAbort);
        EXPECT_EQ(f->cdsLancCont->State(), TDataSetState::Insert);
        EXPECT_EQ(f->dbgLancContas->SelectedField(), f->cdsLancContNRLANCCONT);
        EXPECT_FALSE(calls().contains(QStringLiteral("ValidaLancCont")));
        f->cdsLancCont->Cancel();
    }
}

TEST_F(EntriesTest, OnlyDigitsAreRefusedInTheNumberColumn)
{
    openAdjustment();
    TfrmLalurA* f = screen();
    newLine(kContaA);
    ASSERT_TRUE(driver().focus(f->dbgLancContas));
    driver().click(f->sbtIncluir);
    ASSERT_EQ(f->cdsLancCont->State(), TDataSetState::Insert);
    const struct {
        QChar key;
        bool refused;
    } cases[] = {{u'5', true}, {u'0', true}, {u'a', false}, {u'-', false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(c.key).toStdString());
        const qsizetype shown = dlg().shown().size();
        if (c.refused) {
            dlg().expectError(QStringLiteral("É preciso pesquisar o lançamento contábil."));
        }
        ASSERT_TRUE(driver().selectColumn(f->dbgLancContas, QStringLiteral("NRLANCCONT")));
        driver().typeText(QString(c.key));
        EXPECT_EQ(dlg().shown().size(), shown + (c.refused ? 1 : 0));
        if (c.refused) {
            EXPECT_FALSE(f->dbgLancContas->EditorText().contains(c.key)) << "the digit is not typed";
        }
        driver().pressKey(Qt::Key_Escape); // the cell as it was
    }
}

TEST_F(EntriesTest, SearchNeedsADateAndAmountsShowTheirSide)
{
    openAdjustment();
    TfrmLalurA* f = screen();
    newLine(kContaA);
    ASSERT_TRUE(driver().focus(f->dbgLancContas));
    driver().click(f->sbtIncluir);
    ASSERT_TRUE(driver().selectColumn(f->dbgLancContas, QStringLiteral("NRLANCCONT")));
    dlg().expectError(QStringLiteral("Data do lançamento deve ser informada."));
    driver().pressEllipsis(f->dbgLancContas);
    EXPECT_EQ(f->dbgLancContas->SelectedField(), f->cdsLancContDTLANCCONT);

    // The amount's text: the field's own rule, over values set directly.

    f->cdsLancContVRLANCAMENT->SetAsFloat(0);
    EXPECT_EQ(f->cdsLancContVRLANCAMENT->DisplayText(), QString());
    f->cdsLancContVRLANCAMENT->SetAsFloat(1234.5);
    f->cdsLancContID->SetAsString(QStringLiteral("DB"));
    EXPECT_EQ(f->cdsLancContVRLANCAMENT->DisplayText(), QStringLiteral("1.234,50 DB"));
}

} // namespace
