// Saving and deleting adjustments: the change set sent, the mirror, the totals, a refused send.
#include "adjustments_AdjustmentTestBase.h"

#include "DataPacket.h"
#include "Guard.h"
#include "NetConnection.h"
#include "TNumberEdit.h"
#include "TestServer.h"

#include <algorithm>

namespace {

class PersistenceTest : public AdjustmentTest {
protected:
    // Looks the adjustment up by its number in the mirror. -1 means "no such row", so an amount of
    // -1 could not be told from a missing one. A successful Locate moves the mirror's current row,
    // and the amount is read from there.
    double mirrorAmount(double nr)
    {
        TfrmLalurA* s = screen();
        return s->cdsLancParteAEspelho->Locate(QStringLiteral("NRSEQLALURA"), nr)
                   ? s->cdsLancParteAEspelhoVRLANCAMENT->AsFloat()
                   : -1;
    }

    // A second user changes the history of the adjustment with that number on the server.
    void changeFromSecondClient(double nr, const QString& history)
    {
        // A connection of its own keeps this change apart from the screen's netLalurA: the screen
        // is not told and goes on holding the row as it loaded it.
        rpc::TNetConnection other;
        other.ServerName = QStringLiteral("FSC41500.rdmLalurA");
        other.Host = QStringLiteral("127.0.0.1");
        other.Port = server().port();
        const QVariantList got =
            other
                .call(QStringLiteral("GetLancParteA"),
                      {QStringLiteral("01"), QDate(year(), 1, 1), QDate(year(), 12, 31), QStringLiteral("I")})
                .toList();
        const auto packet = got.value(0).value<classlib::TDataPacket>();
        const int nrCol = packet.fieldIndex(QStringLiteral("NRSEQLALURA"));
        const int histCol = packet.fieldIndex(QStringLiteral("DSHISTLANC"));
        for (const classlib::TRow& row : packet.rows()) {
            if (row.at(nrCol).toDouble() == nr) {
                // The delta needs both versions: row stays as it was read and gives the old
                // values, and only the copy gets the new history. One Update row is sent, so no
                // other adjustment is touched.
                classlib::TRow changed = row;
                changed[histCol] = history;
                const classlib::TDelta delta(packet.fields(), {{classlib::TDeltaRow::Op::Update, row, changed}});
                other.call(QStringLiteral("setLancamento"), {QVariant::fromValue(delta)});
                return;
            }
        }
        // Reached only when no row matched, since the loop returns once it has sent the change.
        // ADD_FAILURE marks the test as failed but lets it run on, so later checks may fail as a
        // consequence.
        ADD_FAILURE() << "no adjustment " << nr;
    }
};

TEST_F(PersistenceTest, SaveAndDeleteFollowTheMirrorAndTotals)
{
    load();
    TfrmLalurA* s = screen();
    // The loaded adjustments bring totals of their own, so the test checks differences from these
    // two values: 100 more additions after the save, and both back here after the delete.
    const double adicoes = s->nedAdicao->Number();
    const double exclusoes = s->nedExclusao->Number();

    newRow(QStringLiteral("2.08"), QStringLiteral("4"), 100);
    // The number is already there while the row is still being inserted. It is the key by which
    // the row is found in the mirror and in the grid once it is saved.
    const double nr = s->cdsLancParteANRSEQLALURA->AsFloat();
    EXPECT_EQ(mirrorAmount(nr), -1) << "not in the mirror before it is saved";
    ASSERT_FALSE(postRefused());
    EXPECT_EQ(s->cdsLancParteA->ChangeCount(), 0);
    EXPECT_EQ(mirrorAmount(nr), 100.0);
    EXPECT_DOUBLE_EQ(s->nedAdicao->Number(), adicoes + 100);

    // Excluir works on the grid's current row, so the row is selected first. mark() comes after
    // that, so that calls() lists just what the delete sends.
    ASSERT_TRUE(driver().selectRowWhere(s->dbgPadrao, QStringLiteral("NRSEQLALURA"), nr));
    mark();
    // The answer has to be queued before the click, because the question opens while the click is
    // being handled.
    dlg().expectMessage(classlib::mrYes);
    driver().click(s->sbtExcluir);
    // The order matters: the deletion goes out as a change set first, and the account lines are
    // removed after it. The refused save in the next test relies on the same order to keep its
    // account lines.
    EXPECT_EQ(calls(), (QStringList{"setLancamento", "ExcluiLancLalur"}));
    EXPECT_EQ(mirrorAmount(nr), -1);
    EXPECT_DOUBLE_EQ(s->nedAdicao->Number(), adicoes);
    EXPECT_DOUBLE_EQ(s->nedExclusao->Number(), exclusoes);
    EXPECT_EQ(s->cdsLancParteAEspelho->RecordCount(), s->cdsLancParteA->RecordCount());
}

// A send the server refuses leaves the row in edit with what was typed and nothing of it in
// the change log; the next save, once the other user's change is undone, sends it alone.
TEST_F(PersistenceTest, ARefusedSendLeavesTheRowInEditAndTheNextSaveSendsIt)
{
    load();
    TfrmLalurA* s = screen();
    editRow(QStringLiteral("2.12"));
    const double nr = s->cdsLancParteANRSEQLALURA->AsFloat();
    const double before = s->nedAdicao->Number();
    // This comes after the row went into edit, so the history the screen holds as the old value no
    // longer matches the server's. That mismatch is what makes the coming save fail.
    changeFromSecondClient(nr, QStringLiteral("Alterado por outro usuário"));

    driver().typeIntoCell(s->dbgPadrao, QStringLiteral("VRLANCAMENT"), QStringLiteral("2000"));
    dlg().expectError();
    mark();
    driver().click(s->sbtConfirmar);
    EXPECT_TRUE(dlg().pending().isEmpty()) << "the server's refusal is shown";
    EXPECT_EQ(calls(), (QStringList{"setLancamento"})) << "the account lines stay while the save is refused";
    EXPECT_EQ(s->cdsLancParteA->State(), classlib::TDataSetState::Edit);
    EXPECT_DOUBLE_EQ(s->cdsLancParteAVRLANCAMENT->AsFloat(), 2000) << "what was typed stays";
    EXPECT_EQ(s->cdsLancParteANRSEQLALURA->AsFloat(), nr);
    EXPECT_EQ(s->cdsLancParteA->ChangeCount(), 0) << "nothing refused waits in the change log";
    EXPECT_DOUBLE_EQ(mirrorAmount(nr), 1234.56) << "the mirror keeps what the server has";
    EXPECT_DOUBLE_EQ(s->nedAdicao->Number(), before);

    // With the history put back, the old values the screen still holds match the server again, so
    // the same edit can be saved without loading anew.
    changeFromSecondClient(nr, QStringLiteral("Ajuste de exercícios anteriores"));
    mark();
    ASSERT_FALSE(postRefused());
    const auto log = s->netLalurA->callLog();
    // Searched from the end because the refused setLancamento may be in the log too, and a forward
    // search would stop at the older call. The log is kept in a local so that both iterators
    // belong to the same container.
    const auto sent =
        std::find_if(log.crbegin(), log.crend(), [](const auto& c) { return c.method == "setLancamento"; });
    ASSERT_NE(sent, log.crend());
    // A single row shows that the refused attempt left no second copy of the change behind.
    EXPECT_EQ(sent->args.value(0).value<classlib::TDelta>().rows().size(), 1);
    EXPECT_EQ(s->cdsLancParteA->ChangeCount(), 0);
    EXPECT_DOUBLE_EQ(mirrorAmount(nr), 2000);
    // The total swaps the old amount for the new one: 2000 - 1234.56 puts it 765.44 above before.
    EXPECT_DOUBLE_EQ(s->nedAdicao->Number(), before - 1234.56 + 2000);
}

// A new row the server refuses comes back as the same new row (its number kept, no new one
// drawn), still to be saved.
TEST_F(PersistenceTest, ARefusedNewRowStaysANewRow)
{
    load();
    TfrmLalurA* s = screen();
    newRow(QStringLiteral("2.02"), QStringLiteral("4"), 1e18); // beyond what the server accepts
    const double nr = s->cdsLancParteANRSEQLALURA->AsFloat();
    dlg().expectError();
    mark();
    // Post is called on the record set itself, and the refusal must surface as the error dialog
    // expected above, not as an exception that ends the test.
    classlib::guard([&] { s->cdsLancParteA->Post(); });
    EXPECT_TRUE(dlg().pending().isEmpty()) << dlg().shownTexts().join(u'\n').toStdString();
    EXPECT_EQ(calls(), (QStringList{"setLancamento"})) << "no new number drawn";
    EXPECT_EQ(s->cdsLancParteA->State(), classlib::TDataSetState::Insert);
    EXPECT_EQ(s->cdsLancParteANRSEQLALURA->AsFloat(), nr);
    EXPECT_EQ(s->cdsLancParteACDLANCAMENT->AsString(), QStringLiteral("2.02"));
    EXPECT_EQ(s->cdsLancParteA->ChangeCount(), 0);
    // Only the amount is corrected. The row was never left, so it is saved under the number it
    // already had.
    s->cdsLancParteAVRLANCAMENT->SetAsFloat(10);
    ASSERT_FALSE(postRefused());
    EXPECT_EQ(mirrorAmount(nr), 10.0);
}

TEST_F(PersistenceTest, WithNothingInTheChangeLogNothingIsSent)
{
    load();
    TfrmLalurA* s = screen();
    // A rule of the save: the change log is turned off directly, as no user path empties it.
    s->cdsLancParteA->LogChanges = false;
    editRow(QStringLiteral("2.06"));
    driver().typeIntoCell(s->dbgPadrao, QStringLiteral("DSHISTLANC"), QStringLiteral("Só na tela"));
    mark();
    ASSERT_FALSE(postRefused());
    // setLancamento is missing because there is no change to send, yet the steps that follow it in
    // a save still run, and so does the refresh of the mirror.
    EXPECT_EQ(calls(), (QStringList{"ExcluiLancLalur", "AtualizaParteB"}));
    EXPECT_TRUE(stContaParteB.isEmpty());
    ASSERT_TRUE(s->cdsLancParteAEspelho->Locate(QStringLiteral("CDLANCAMENT"), QStringLiteral("2.06")));
    EXPECT_EQ(s->cdsLancParteAEspelhoDSHISTLANC->AsString(), QStringLiteral("Só na tela")) << "the mirror is refreshed";
}

TEST_F(PersistenceTest, CancellingAnEditThatBeganAsType4RemovesTheAccountLines)
{
    load();
    TfrmLalurA* s = screen();
    editRow(QStringLiteral("3.02"));
    dlg().expectMessage(classlib::mrOk, QStringLiteral("o valor será buscado"));
    driver().typeIntoCell(s->dbgPadrao, QStringLiteral("IDRELACAO"), QStringLiteral("2"));
    ASSERT_TRUE(driver().selectColumn(s->dbgPadrao, QStringLiteral("DSHISTLANC")));
    mark();
    dlg().expectMessage(classlib::mrYes, QStringLiteral("Confirma o cancelamento"));
    driver().click(s->sbtCancelar);
    // The row was of type 4 when the edit began, and the 2 typed over it was never saved. The
    // cancel goes by the starting type, so the account lines are removed even though the cell last
    // showed 2.
    EXPECT_EQ(calls(), (QStringList{"ExcluiLancLalur"}));

    newRow(QStringLiteral("2.08"), QStringLiteral("4"), 1);
    mark();
    dlg().expectMessage(classlib::mrYes, QStringLiteral("Confirma o cancelamento"));
    driver().click(s->sbtCancelar);
    EXPECT_EQ(calls(), QStringList()) << "a new row has nothing on the server";
}

TEST_F(PersistenceTest, TotalsCountOnlyAdditionsAndExclusions)
{
    TfrmLalurA* s = screen();
    // The mirror's own packet supplies the field list, so rows can be built for it by column
    // without loading any adjustments.
    const classlib::TDataPacket empty = s->cdsLancParteAEspelho->Data();
    const int kind = empty.fieldIndex(QStringLiteral("IDTIPOLANC"));
    const int amount = empty.fieldIndex(QStringLiteral("VRLANCAMENT"));
    QVector<classlib::TRow> rows;
    // Only an exact "A" or "E" counts: 100 + 50 = 150 additions and 30 exclusions. Ignoring case
    // would add the "e" row and give 37; "P", "R" and the empty kind add to neither total.
    const QList<QPair<const char*, double>> saved{{"A", 100}, {"A", 50}, {"E", 30}, {"P", 20},
                                                  {"e", 7},   {"R", 3},  {"", 1}};
    for (const auto& [k, v] : saved) {
        classlib::TRow row(empty.fields().size());
        row[kind] = QString::fromLatin1(k);
        row[amount] = v;
        rows << row;
    }
    s->cdsLancParteAEspelho->SetData(classlib::TDataPacket(empty.fields(), rows));
    s->CalculaAdicExcl();
    EXPECT_DOUBLE_EQ(s->nedAdicao->Number(), 150);
    EXPECT_DOUBLE_EQ(s->nedExclusao->Number(), 30);
    EXPECT_EQ(s->nedAdicao->Text(), QStringLiteral("150,00"));

    // Only an "A" row is left, so the exclusions must fall from 30 to zero instead of keeping the
    // last result. The amount is shown rounded to two places, with points between thousands and a
    // decimal comma.
    rows = {rows.first()};
    rows[0][amount] = 1234567.891;
    s->cdsLancParteAEspelho->SetData(classlib::TDataPacket(empty.fields(), rows));
    s->CalculaAdicExcl();
    EXPECT_EQ(s->nedAdicao->Text(), QStringLiteral("1.234.567,89"));
    EXPECT_EQ(s->nedExclusao->Text(), QStringLiteral("0,00"));
}

} // namespace
