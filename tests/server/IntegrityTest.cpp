// What the stored data keeps whatever a client sends: Part B movements that follow their
// adjustments, amounts and keys within their limits, entries that are postings of their line's
// account; and the checker that reports a database where one of these does not hold.
#include "StoreFixture.h"

#include "Audit.h"
#include "Database.h"
#include "InvariantChecker.h"
#include "Layouts.h"
#include "PartB.h"
#include "RpcError.h"
#include "Schema.h"
#include "Values.h"

#include <QDate>
#include <QSqlQuery>

using classlib::TDataPacket;
using classlib::TDelta;
using classlib::TDeltaRow;
using classlib::TRow;
namespace L = server::layouts;

namespace {

// Adds to the store fixture the steps these tests share: load a demo adjustment as a client sees
// it, build an update from the old and new row, and read back the balance and the checker's
// findings. Damage that the service would refuse is written straight through db.
class IntegrityTest : public StoreFixture {
protected:
    // A demo adjustment of the IRPJ as the screen loaded it.
    TRow demoAdjustment(double nr)
    {
        // Loads the whole current year, so the demo adjustments must be dated in it. Column 10 of
        // a row is the adjustment's number.
        const int year = QDate::currentDate().year();
        const TDataPacket p = service
                                  ->GetLancParteA(QStringLiteral("01"), server::values::daysOf(QDate(year, 1, 1)),
                                                  server::values::daysOf(QDate(year, 12, 31)), QStringLiteral("I"))
                                  .at(0)
                                  .value<TDataPacket>();
        for (const TRow& row : p.rows()) {
            if (row.at(10).toDouble() == nr) {
                return row;
            }
        }
        ADD_FAILURE() << "no demo adjustment " << nr;
        return {};
    }
    // Reads the stored IRPJ balance of company 01 rather than summing the movements, so a test
    // also notices a balance that was not recomputed.
    QVariant balance(const QString& account)
    {
        return db->scalar(QStringLiteral("SELECT VRSALDO FROM SALDOPARTEB WHERE CDEMPRESA = '01' AND CDCONTCTBLB = ? "
                                         "AND IDTRIBUTO = 'I'"),
                          {account});
    }
    int count(const QString& sql, const QVariantList& binds = {}) { return db->scalar(sql, binds).toInt(); }
    // Gives an empty string when the checker finds nothing, which is why the tests compare it with
    // QString().
    QString problems() { return server::InvariantChecker::check(*db).join(u'\n'); }
    // oldRow must be the row as last stored, because the server refuses a change based on a stale
    // one. Tests that save twice therefore pass the first call's new row as the second call's old
    // row.
    static TDelta update(const TRow& oldRow, const TRow& newRow)
    {
        return TDelta(L::lancParteA(), {TDeltaRow{TDeltaRow::Op::Update, oldRow, newRow}});
    }

    const QString provisoes = QStringLiteral("2.1.1.02.0003");
};

// The screen erases the Part B data before it sends a deletion; when the server then refuses
// the deletion (another user changed the row), the adjustment and its movement both stay.
TEST_P(IntegrityTest, RefusedDeletionKeepsThePartBMovement)
{
    // The 13,300.00 already has the 4,200.00 exclusion of adjustment 2 taken off, so without that
    // movement the balance is 17,500.00.
    ASSERT_DOUBLE_EQ(balance(provisoes).toDouble(), 13300.0);
    const TRow seen = demoAdjustment(2); // 3.01, exclusion of 4,200.00
    TRow changed = seen;
    changed[6] = QStringLiteral("Alterado por outro usuário");
    // Plays the other user: once this is saved, the row in seen no longer matches the stored one.
    ASSERT_TRUE(service->setLancamento(update(seen, changed)));

    // The call answers true, yet the movement must still be there once the deletion below is
    // refused, as the count and the balance show.
    ASSERT_TRUE(service->ApagaParteB(QStringLiteral("01"), 2));
    EXPECT_THROW(service->setLancamento(TDelta(L::lancParteA(), {TDeltaRow{TDeltaRow::Op::Delete, seen, {}}})),
                 rpc::RpcError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MOVPARTEB WHERE NRSEQLALURA = 2")), 1);
    EXPECT_DOUBLE_EQ(balance(provisoes).toDouble(), 13300.0);
    EXPECT_EQ(problems(), QString());

    // The deletion of the row as stored takes its movement with it.
    ASSERT_TRUE(service->ApagaParteB(QStringLiteral("01"), 2));
    // This time the old row is the stored one, so the deletion passes and the balance rises by the
    // exclusion: 13,300 + 4,200 = 17,500.
    ASSERT_TRUE(service->setLancamento(TDelta(L::lancParteA(), {TDeltaRow{TDeltaRow::Op::Delete, changed, {}}})));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MOVPARTEB WHERE NRSEQLALURA = 2")), 0);
    EXPECT_DOUBLE_EQ(balance(provisoes).toDouble(), 17500.0);
    EXPECT_EQ(problems(), QString());
}

// A saved change set already carries the movement: no later call is needed for the balance to
// follow, so a connection lost right after the save leaves nothing apart.
TEST_P(IntegrityTest, MovementFollowsTheSavedAdjustmentInTheSameCall)
{
    const TRow seen = demoAdjustment(2);
    TRow larger = seen;
    // Column 7 is the amount. An exclusion of 5,000.00 in place of 4,200.00 gives 17,500 - 5,000 =
    // 12,500, with no call to AtualizaParteB.
    larger[7] = 5000.0;
    ASSERT_TRUE(service->setLancamento(update(seen, larger)));
    EXPECT_DOUBLE_EQ(balance(provisoes).toDouble(), 12500.0);
    TRow unrelated = larger;
    // Column 5 is the relation. Only relations 1 and 3 carry a Part B movement, so changing to 4
    // removes it and the balance returns to 17,500.00.
    unrelated[5] = QStringLiteral("4");
    ASSERT_TRUE(service->setLancamento(update(larger, unrelated)));
    EXPECT_DOUBLE_EQ(balance(provisoes).toDouble(), 17500.0);
    EXPECT_EQ(problems(), QString());
}

TEST_P(IntegrityTest, CheckerFindsAdjustmentsWhoseMovementIsMissingOrWrong)
{
    ASSERT_EQ(problems(), QString());
    // What a refused deletion left before: the adjustment stored, its movement gone.
    {
        // Three kinds of damage in one transaction: a movement missing, a movement with the wrong
        // amount, and a movement left on an adjustment whose relation no longer has one. The
        // balances are recomputed after the first two, so they agree with the damaged movements
        // and only the comparison with the adjustments can reveal the fault.
        server::Transaction t(*db, true);
        db->run(QStringLiteral("DELETE FROM MOVPARTEB WHERE NRSEQLALURA = 2"));
        server::PartB(*db).recompute(QStringLiteral("01"), provisoes, QStringLiteral("I"));
        db->run(QStringLiteral("UPDATE MOVPARTEB SET VRMOVIMENTO = 1 WHERE NRSEQLALURA = 3"));
        server::PartB(*db).recompute(QStringLiteral("01"), QStringLiteral("2.3.1.01.0003"), QStringLiteral("I"));
        db->run(QStringLiteral("UPDATE LANCPARTEA SET IDRELACAO = '4' WHERE NRSEQLALURA = 9"));
        t.commit();
    }
    const QString found = problems();
    EXPECT_TRUE(found.contains(QStringLiteral("Lançamento 2 (relação 1, conta da parte B 2.1.1.02.0003) sem o seu "
                                              "movimento da parte B.")))
        << found.toStdString();
    // The message shows the stored movement first and then what the adjustment calls for; an
    // exclusion counts as negative, hence -12000.00 against 1.00.
    EXPECT_TRUE(
        found.contains(QStringLiteral("Movimento da parte B do lançamento 3 (01, 2.3.1.01.0003, I, 1.00) difere "
                                      "do lançamento (01, 2.3.1.01.0003, I, -12000.00).")))
        << found.toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("Movimento da parte B do lançamento 9, que não tem relação 1 ou 3")))
        << found.toStdString();
}

TEST_P(IntegrityTest, AmountsBeyondExactCentsAreRefused)
{
    // Finite, but close to the largest double: two of these add up to infinity, so a balance that
    // took in both additions could not be brought back by the exclusion.
    const double huge = 1.7e308;
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM LANCPARTEA"));
    for (const QString& kind : {QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("E")}) {
        const double nr = service->getProximoCodigo();
        try {
            service->setLancamento(insertDelta(L::lancParteA(), {adjustmentRow(nr, "1", huge, provisoes, kind)}));
            ADD_FAILURE() << "accepted " << kind.toStdString();
        } catch (const rpc::RpcError& e) {
            EXPECT_EQ(e.code(), rpc::ServerRefusal);
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("VRLANCAMENT")));
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Nada foi gravado")));
        }
        // A client may still ask for the Part B update after its save was refused. With no
        // adjustment stored under the number, the balance must stay as it was.
        service->AtualizaParteB(QStringLiteral("01"), nr);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LANCPARTEA")), before);
    EXPECT_DOUBLE_EQ(balance(provisoes).toDouble(), 13300.0);

    // Each table's amount, at and below the limit where a double holds the cents exactly.
    const struct {
        // The limit itself, 1e13, is already refused. Just below it neighbouring doubles are about
        // 0.002 apart, so each cent is distinct; near 1e17 they are 16 apart. Lines may be
        // negative within the same limit, while an adjustment may not, since its kind already says
        // whether it adds or excludes.
        const char* name;
        double value;
        bool adjustmentAccepted;
        bool lineAccepted;
    } cases[] = {{"below the limit", 9999999999999.99, true, true},
                 {"the limit", 1e13, false, false},
                 {"what the tax return's field holds, but not to the cent", 99999999999999984.0, false, false},
                 {"minus below the limit", -9999999999999.99, false, true},
                 {"minus the limit", -1e13, false, false},
                 {"a negative cent", -0.01, false, true},
                 {"a cent", 0.01, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case draws new numbers, so a refusal comes from the amount and not from a key used
        // by an earlier case.
        const double nr = service->getProximoCodigo();
        const TDelta adjustment = insertDelta(L::lancParteA(), {adjustmentRow(nr, "4", c.value)});
        const TDelta lines =
            insertDelta(L::contasLancParteA(), {lineRow(4, service->getProximoCodigoConta(), c.value)});
        const TDelta entries = insertDelta(L::lancCont(), {entryRow(1, service->getProximoCodigoLanc(), c.value)});
        if (c.adjustmentAccepted) {
            EXPECT_NO_THROW(service->setLancamento(adjustment));
        } else {
            EXPECT_THROW(service->setLancamento(adjustment), rpc::RpcError);
        }
        if (c.lineAccepted) {
            EXPECT_NO_THROW(service->setContasLancParteA(lines));
        } else {
            EXPECT_THROW(service->setContasLancParteA(lines), rpc::RpcError);
        }
        // Entries are tried only with amounts that a line refuses too. For the other amounts this
        // test says nothing about them.
        if (!c.lineAccepted) {
            EXPECT_THROW(service->setLancConta(entries), rpc::RpcError);
        }
    }
    // The refusals say why.
    const double nr = service->getProximoCodigo();
    // Both attempts use the same number, which stays free because the first one is refused.
    try {
        service->setLancamento(insertDelta(L::lancParteA(), {adjustmentRow(nr, "4", -50.0)}));
        ADD_FAILURE() << "a negative adjustment amount was stored";
    } catch (const rpc::RpcError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("negativo"))) << e.what();
    }
    // The message gives the limit of 1e13 written out in the Brazilian format, not the amount that
    // was sent.
    try {
        service->setLancamento(insertDelta(L::lancParteA(), {adjustmentRow(nr, "4", 2e13)}));
        ADD_FAILURE() << "an amount beyond exact cents was stored";
    } catch (const rpc::RpcError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("10.000.000.000.000,00"))) << e.what();
    }
    EXPECT_EQ(problems(), QString());
}

// A Part B balance is money too: a save that would carry it beyond exact cents is refused whole.
TEST_P(IntegrityTest, APartBBalanceBeyondExactCentsIsRefused)
{
    // Each amount is below the 1e13 limit on its own. The first brings the balance to
    // 6,000,000,013,300; the second would make it 12,000,000,013,300, so only the balance can be
    // the reason for the refusal.
    const double first = service->getProximoCodigo();
    ASSERT_TRUE(service->setLancamento(insertDelta(L::lancParteA(), {adjustmentRow(first, "1", 6e12, provisoes)})));
    const double second = service->getProximoCodigo();
    EXPECT_THROW(service->setLancamento(insertDelta(L::lancParteA(), {adjustmentRow(second, "1", 6e12, provisoes)})),
                 rpc::RpcError);
    // Refused whole means that the adjustment is not stored either, and the balance keeps just the
    // first amount.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LANCPARTEA WHERE NRSEQLALURA = ?"), {second}), 0);
    EXPECT_DOUBLE_EQ(balance(provisoes).toDouble(), 13300.0 + 6e12);
    EXPECT_EQ(problems(), QString());
}

// Amounts stored before the limits (another writer, an older server): the check reports them, and
// the screen can still correct such a row.
TEST_P(IntegrityTest, CheckerReportsStoredAmountsTheServerNowRefuses)
{
    ASSERT_EQ(problems(), QString());
    // Written straight to the tables, because the service refuses both values: a negative
    // adjustment, and a line amount above 1e13.
    db->run(QStringLiteral("UPDATE LANCPARTEA SET VRLANCAMENT = -50 WHERE NRSEQLALURA = 8"));
    db->run(QStringLiteral("UPDATE CONTASLANCPARTEA SET VRCDCONTCTBL = 2e13 WHERE NRSEQCONTLALURA = 1"));
    const QString found = problems();
    EXPECT_TRUE(found.contains(QStringLiteral("Lançamento 8 com valor negativo (-50)"))) << found.toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("CONTASLANCPARTEA 1: VRCDCONTCTBL = 2e+13, acima do limite de 10^13.")))
        << found.toStdString();

    // The old row still carries -50. The limits must apply to the new values only, or a bad row
    // could never be corrected through the service.
    const TRow stored = demoAdjustment(8);
    TRow corrected = stored;
    corrected[7] = 50.0;
    EXPECT_TRUE(service->setLancamento(update(stored, corrected)));
    // Looks only for the negative amount, since the oversized line amount is still stored and
    // still reported.
    EXPECT_FALSE(problems().contains(QStringLiteral("negativo")));
}

TEST_P(IntegrityTest, CheckerFlagsNonFiniteAndOversizedStoredValues)
{
    ASSERT_EQ(problems(), QString());
    // PostgreSQL has a named infinity. SQLite has none, but reads a literal too large for a
    // double, such as 9e999, as infinity.
    const QString infinity = db->isPostgres() ? QStringLiteral("'Infinity'::float8") : QStringLiteral("9e999");
    db->run(
        QStringLiteral("UPDATE SALDOPARTEB SET VRSALDO = %1 WHERE CDCONTCTBLB = '2.1.1.02.0003' AND IDTRIBUTO = 'I'")
            .arg(infinity));
    db->run(QStringLiteral("UPDATE MOVPARTEB SET VRMOVIMENTO = %1 WHERE NRSEQLALURA = 1").arg(infinity));
    db->run(QStringLiteral("UPDATE LANCPARTEA SET VRLANCAMENT = 2e17 WHERE NRSEQLALURA = 8"));
    const QString found = problems();
    EXPECT_TRUE(found.contains(QStringLiteral("SALDOPARTEB 01 2.1.1.02.0003 I: VRSALDO"))) << found.toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("MOVPARTEB 1: VRMOVIMENTO"))) << found.toStdString();
    // Exactly two, the balance and the movement: 2e17 is finite and must be reported as over the
    // limit instead.
    EXPECT_EQ(found.count(QStringLiteral("valor não finito")), 2) << found.toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("LANCPARTEA 8: VRLANCAMENT = 2e+17, acima do limite de 10^13.")))
        << found.toStdString();
}

// A key a client chooses cannot use up the numbers, and a draw never hands out a number that a
// change set would refuse.
TEST_P(IntegrityTest, DrawsNeverHandOutANumberAChangeSetRefuses)
{
    const double max = server::values::kMaxKey;
    // The highest key is refused here because it was not drawn. The low draw that follows shows
    // that the refusal did not move the sequence.
    EXPECT_THROW(service->setLancamento(insertDelta(L::lancParteA(), {adjustmentRow(max, "4", 1.0)})), rpc::RpcError);
    EXPECT_LT(service->getProximoCodigo(), 1e6);

    // Sets the sequence one below the maximum, so that the next draw is the last one possible
    // without drawing all the numbers before it.
    db->run(QStringLiteral("UPDATE SEQUENCIA SET NRULTIMO = ? WHERE NMSEQUENCIA = 'NRSEQLALURA'"), {max - 1});
    const double last = service->getProximoCodigo();
    EXPECT_EQ(last, max);
    // The same key that was refused above is now accepted, because the server itself handed it
    // out.
    EXPECT_TRUE(service->setLancamento(insertDelta(L::lancParteA(), {adjustmentRow(last, "4", 1.0)})));
    try {
        service->getProximoCodigo();
        ADD_FAILURE() << "a number past the limit was handed out";
    } catch (const rpc::RpcError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("se esgotaram"))) << e.what();
    }
    // The failed draw must leave the sequence at the maximum; a counter that had moved on would
    // hold a number that no change set accepts.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT NRULTIMO FROM SEQUENCIA WHERE NMSEQUENCIA = 'NRSEQLALURA'")).toDouble(),
              max);
    EXPECT_EQ(problems(), QString());
}

// An entry names its line's account; a line with entries keeps its account.
TEST_P(IntegrityTest, EntriesArePostingsOfTheirLinesAccount)
{
    // Column 1 of an entry is its account. Another account and no account at all are both refused;
    // the unchanged entry then passes under the same number, which the refusals left free.
    TRow entry = entryRow(1, service->getProximoCodigoLanc(), 10.0); // line 1: 4.1.1.01.0004
    TRow other = entry;
    other[1] = QStringLiteral("4.1.1.01.0006");
    EXPECT_THROW(service->setLancConta(insertDelta(L::lancCont(), {other})), rpc::RpcError);
    other[1] = QVariant();
    EXPECT_THROW(service->setLancConta(insertDelta(L::lancCont(), {other})), rpc::RpcError);
    EXPECT_TRUE(service->setLancConta(insertDelta(L::lancCont(), {entry})));

    // The first packet holds the adjustment's lines and the second, used in the next test, their
    // entries. Adjustment 4 has the single line that the entry above was added to.
    const TDataPacket lines = service->getContasLancParteA(4).at(0).value<TDataPacket>();
    ASSERT_EQ(lines.rows().size(), 1);
    const TRow line = lines.rows().first();
    TRow moved = line;
    // Column 3 of a line is its account. Changing it would leave the line's entries as postings of
    // the old account, so the user is told to delete them first.
    moved[3] = QStringLiteral("4.1.1.01.0006");
    try {
        service->setContasLancParteA(TDelta(L::contasLancParteA(), {TDeltaRow{TDeltaRow::Op::Update, line, moved}}));
        ADD_FAILURE() << "the account of a line with entries was changed";
    } catch (const rpc::RpcError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Exclua os lançamentos vinculados")))
            << e.what();
    }
    // Without entries the account may change.
    const double free = service->getProximoCodigoConta();
    const TRow freeLine = lineRow(4, free, 0.0);
    ASSERT_TRUE(service->setContasLancParteA(insertDelta(L::contasLancParteA(), {freeLine})));
    TRow freeMoved = freeLine;
    freeMoved[3] = QStringLiteral("4.1.1.01.0006");
    EXPECT_TRUE(service->setContasLancParteA(
        TDelta(L::contasLancParteA(), {TDeltaRow{TDeltaRow::Op::Update, freeLine, freeMoved}})));
    // A line moves only to an adjustment that is stored.
    TRow orphan = freeMoved;
    // Column 7 of a line is the number of its adjustment, and no adjustment 987654 is stored.
    orphan[7] = 987654.0;
    EXPECT_THROW(service->setContasLancParteA(
                     TDelta(L::contasLancParteA(), {TDeltaRow{TDeltaRow::Op::Update, freeMoved, orphan}})),
                 rpc::RpcError);
    // Starts again from freeMoved: the move to the missing adjustment was refused, so that is
    // still the stored row.
    TRow rehomed = freeMoved;
    rehomed[7] = 3.0;
    EXPECT_TRUE(service->setContasLancParteA(
        TDelta(L::contasLancParteA(), {TDeltaRow{TDeltaRow::Op::Update, freeMoved, rehomed}})));
    EXPECT_EQ(count(QStringLiteral("SELECT NRSEQLALURA FROM CONTASLANCPARTEA WHERE NRSEQCONTLALURA = %1").arg(free)),
              3);
}

// The posting an entry links is booked on its line's account in the ledger, whatever account
// the entry names.
TEST_P(IntegrityTest, APostingTheLedgerBooksOnAnotherAccountIsRefused)
{
    // Finds a real posting of account 4.1.1.01.0006 to link wrongly. It must exist, or the refusal
    // could come from an unknown posting instead of the wrong account.
    QSqlQuery& q = db->run(QStringLiteral("SELECT NRLANCCONT, NRSEQLANC FROM LANCCONTABIL WHERE CDEMPRESA = '01' "
                                          "AND CDCONTCTBL = '4.1.1.01.0006' ORDER BY NRLANCCONT, NRSEQLANC"));
    ASSERT_TRUE(q.next());
    const QString number = q.value(0).toString();
    const QString item = q.value(1).toString();
    // The values are copied before finish(), which releases the result so that the statements
    // below do not run beside an open query.
    q.finish();
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM LANCCONTLALUR"));

    TRow entry = entryRow(1, service->getProximoCodigoLanc(), 10.0); // line 1: 4.1.1.01.0004
    // Columns 3 and 4 name the posting and its item. The entry still names its line's account, so
    // comparing the entry with the line alone would accept it; only the ledger shows the
    // difference.
    entry[3] = number;
    entry[4] = item;
    try {
        service->setLancConta(insertDelta(L::lancCont(), {entry}));
        ADD_FAILURE() << "a posting of another account was linked";
    } catch (const rpc::RpcError& e) {
        EXPECT_EQ(e.code(), rpc::ServerRefusal);
        const QString text = QString::fromUtf8(e.what());
        EXPECT_TRUE(text.contains(QStringLiteral("4.1.1.01.0006"))) << e.what();
        EXPECT_TRUE(text.contains(number + QStringLiteral(", partida ") + item)) << e.what();
        EXPECT_TRUE(text.contains(QStringLiteral("Nada foi gravado"))) << e.what();
    }
    // The count shows that the refusal stored nothing, as its message says.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LANCCONTLALUR")), before);

    // A stored entry moved to that posting is refused too; its own account's postings are fine.
    const TDataPacket entries = service->getContasLancParteA(4).at(1).value<TDataPacket>();
    ASSERT_FALSE(entries.rows().isEmpty());
    const TRow stored = entries.rows().first();
    ASSERT_EQ(stored.at(1).toString(), QStringLiteral("4.1.1.01.0004"));
    TRow moved = stored;
    moved[3] = number;
    moved[4] = item;
    EXPECT_THROW(service->setLancConta(TDelta(L::lancCont(), {TDeltaRow{TDeltaRow::Op::Update, stored, moved}})),
                 rpc::RpcError);
    // Only the text in column 5 changes, so the entry keeps a posting of its own account. The
    // check must not stop such ordinary edits.
    TRow dated = stored;
    dated[5] = QStringLiteral("Outro histórico");
    EXPECT_TRUE(service->setLancConta(TDelta(L::lancCont(), {TDeltaRow{TDeltaRow::Op::Update, stored, dated}})));
    EXPECT_EQ(problems(), QString());
}

TEST_P(IntegrityTest, CheckerFindsEntriesOfAnotherAccountThanTheirLine)
{
    ASSERT_EQ(problems(), QString());
    // Line 1 of adjustment 2.02 moved to another account behind its 23 entries' back, as the
    // screen let it happen; the entries saved by the screen held no account.
    db->run(QStringLiteral("UPDATE LANCCONTLALUR SET CDCONTCTBL = NULL WHERE NRSEQCONTLALURA = 1"));
    db->run(QStringLiteral("UPDATE CONTASLANCPARTEA SET CDCONTCTBL = '4.1.1.01.0006' WHERE NRSEQCONTLALURA = 1"));
    const QStringList found = server::InvariantChecker::check(*db);
    // The entries hold no account now and the line holds 4.1.1.01.0006, so the 4.1.1.01.0004 in
    // the message can only come from the linked postings. Each of the 23 entries gets its own
    // finding.
    EXPECT_EQ(found.filter(QStringLiteral("é um lançamento da conta 4.1.1.01.0004, mas a sua conta 1 é 4.1.1.01.0006"))
                  .size(),
              23)
        << found.join(u'\n').toStdString();
    db->run(QStringLiteral("UPDATE LANCCONTLALUR SET CDCONTCTBL = '4.1.1.01.0004' WHERE NRSEQCONTLALURA = 2"));
    EXPECT_EQ(server::InvariantChecker::check(*db).filter(QStringLiteral("mas a sua conta 2 é 4.1.1.01.0007")).size(),
              45);
}

// Entries stored without their account get their line's when the schema is brought up to date.
TEST_P(IntegrityTest, UpgradeFillsTheAccountOfEntriesStoredWithoutIt)
{
    // An absent account may be stored as NULL or as an empty string, and the upgrade has to fill
    // both.
    db->run(QStringLiteral("UPDATE LANCCONTLALUR SET CDCONTCTBL = NULL WHERE NRSEQCONTLALURA IN (1, 2)"));
    db->run(QStringLiteral("UPDATE LANCCONTLALUR SET CDCONTCTBL = '' WHERE NRSEQCONTLALURA = 3"));
    // Setting the stored version back makes the upgrade run the steps that come after version 1.
    db->run(QStringLiteral("UPDATE VERSAOESQUEMA SET NRVERSAO = 1"));
    server::Schema::upgrade(*db);
    // The join counts only entries whose account equals their line's, and a NULL equals nothing.
    // Matching the full count therefore means that no entry was left unfilled or filled wrongly.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LANCCONTLALUR E JOIN CONTASLANCPARTEA C ON "
                                   "C.NRSEQCONTLALURA = E.NRSEQCONTLALURA WHERE E.CDCONTCTBL = C.CDCONTCTBL")),
              count(QStringLiteral("SELECT COUNT(*) FROM LANCCONTLALUR")));
    EXPECT_EQ(count(QStringLiteral("SELECT NRVERSAO FROM VERSAOESQUEMA")), server::Schema::currentVersion);
}

// The trail of an older database, brought to the form that writes fewer pages, keeps every row
// under its number, and numbers new rows above them.
TEST_P(IntegrityTest, UpgradeKeepsTheTrailUnderItsNumbers)
{
    const bool postgres = db->isPostgres();
    server::Audit::recordUnaudited(*db, QStringLiteral("demonstração"));
    // The two drivers start from different old forms: PostgreSQL only gets back the index that the
    // upgrade drops, while on SQLite the whole table is rebuilt.
    if (postgres) {
        db->execDirect(QStringLiteral("CREATE INDEX IX_AUDITORIA_EMPRESA ON AUDITORIA (CDEMPRESA, DTREGISTRO)"));
    } else {
        // The trail as version 3 made it.
        db->execDirect(QStringLiteral("DROP INDEX IX_AUDITORIA_CHAVE"));
        // The old table is renamed, its rows are copied with their numbers into the newly created
        // one, and the copy is dropped. The index goes first because a renamed table keeps its
        // indexes, and an index name can exist only once in a SQLite database.
        db->execDirect(QStringLiteral("ALTER TABLE AUDITORIA RENAME TO AUDITORIA_V3"));
        for (const QString& sql : server::Audit::schema(false)) {
            db->execDirect(sql);
        }
        db->execDirect(QStringLiteral("INSERT INTO AUDITORIA SELECT * FROM AUDITORIA_V3"));
        db->execDirect(QStringLiteral("DROP TABLE AUDITORIA_V3"));
    }
    // Renders each row as one text, in number order, so comparing the lists before and after shows
    // a lost, changed or renumbered row. The three texts go in through a single arg call, so a
    // percent sign inside a stored value is not taken for a placeholder.
    const auto trail = [this] {
        QStringList rows;
        QSqlQuery& q = db->run(QStringLiteral("SELECT NRSEQAUDITORIA, NMTABELA, DSCHAVE, DSVALORNOVO FROM AUDITORIA "
                                              "ORDER BY NRSEQAUDITORIA"));
        while (q.next()) {
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(q.value(0).toLongLong())
                        .arg(q.value(1).toString(), q.value(2).toString(), q.value(3).toString());
        }
        q.finish();
        return rows;
    };
    const QStringList before = trail();
    // With an empty trail the comparison after the upgrade would prove nothing.
    ASSERT_FALSE(before.isEmpty());
    db->run(QStringLiteral("UPDATE VERSAOESQUEMA SET NRVERSAO = 3"));
    server::Schema::upgrade(*db);
    EXPECT_EQ(trail(), before);
    // PostgreSQL folds unquoted names to lower case, so its catalogue is searched for the
    // lower-case name, while SQLite keeps the name as written.
    EXPECT_EQ(count(postgres
                        ? QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname = 'ix_auditoria_empresa'")
                        : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'IX_AUDITORIA_EMPRESA'")),
              0);
    // AUTOINCREMENT makes SQLite update a separate sequence table at inserts. The upgraded table
    // must do without it.
    if (!postgres) {
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'AUDITORIA' "
                                       "AND sql LIKE '%AUTOINCREMENT%'")),
                  0);
    }
    // The insert below gives no number, so the database has to choose it. Getting last + 1 shows
    // that numbering goes on from the kept rows and does not start again or collide with them.
    const int last = count(QStringLiteral("SELECT MAX(NRSEQAUDITORIA) FROM AUDITORIA"));
    db->run(
        QStringLiteral("INSERT INTO AUDITORIA (DTREGISTRO, NMUSUARIO, NMMETODO, NMTABELA, DSCHAVE, DSOPERACAO) "
                       "VALUES ('2026-01-01T00:00:00.000', 'ana', 'setLancamento', 'LANCPARTEA', '1', 'inclusão')"));
    EXPECT_EQ(count(QStringLiteral("SELECT MAX(NRSEQAUDITORIA) FROM AUDITORIA")), last + 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AUDITORIA")), before.size() + 1);
}

// Runs every test above once per driver, with the driver's name as the suffix of the test's name,
// so a failure shows which database it came from.
INSTANTIATE_TEST_SUITE_P(Drivers, IntegrityTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
