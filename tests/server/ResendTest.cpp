// A change set the server committed but whose answer the screen never got comes again with
// the next save: whatever of it is already stored is accepted as is, real conflicts are not.
#include "StoreFixture.h"

#include "Database.h"
#include "InvariantChecker.h"
#include "Layouts.h"
#include "RpcError.h"
#include "Values.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

using classlib::TDelta;
using classlib::TDeltaRow;
using classlib::TRow;
namespace L = server::layouts;

namespace {

using Send = bool (server::LalurService::*)(const TDelta&);

// Everything a change set can touch, as text, to tell two states apart.
QStringList snapshot(server::Database& db)
{
    // Each table comes with the columns that order its rows. Without a fixed order two equal
    // states could differ as text, since SQL promises no row order and PostgreSQL may move an
    // updated row. SALDOPARTEB needs three columns for this.
    const char* const tables[][2] = {{"LANCPARTEA", "NRSEQLALURA"},
                                     {"CONTASLANCPARTEA", "NRSEQCONTLALURA"},
                                     {"LANCCONTLALUR", "NRSEQLANCLALURA"},
                                     {"MOVPARTEB", "NRSEQLALURA"},
                                     {"SALDOPARTEB", "CDEMPRESA, CDCONTCTBLB, IDTRIBUTO"},
                                     {"SEQUENCIA", "NMSEQUENCIA"}};
    QStringList out;
    for (const auto& t : tables) {
        server::Statement& q = db.run(
            QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(QString::fromLatin1(t[0]), QString::fromLatin1(t[1])));
        while (q.next()) {
            QStringList row{QString::fromLatin1(t[0])};
            for (int i = 0; i < q.record().count(); ++i) {
                row << q.value(i).toString();
            }
            out << row.join(QLatin1Char('|'));
        }
        // run() hands back a reference to a statement that outlives this loop pass, so its result
        // is ended before the next table is read.
        q.finish();
    }
    return out;
}

// Each row of the change set is stored as its target: inserted and updated rows hold their new
// values, deleted rows are gone.
void expectTargetStored(server::Database& db, const server::TableLayout& layout, const TDelta& delta, const char* name)
{
    // The key's position is looked up in the change set's own fields. The same fields make the
    // SELECT's column list, so column i of the result belongs to target.at(i).
    const int key = delta.fieldIndex(layout.key);
    for (const TDeltaRow& change : delta.rows()) {
        const bool deleted = change.op == TDeltaRow::Op::Delete;
        // A delete carries only old values, so its key has to come from there.
        const TRow& target = deleted ? change.oldValues : change.newValues;
        server::Statement& q = db.run(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                          .arg(L::columnList(delta.fields()), layout.table, layout.key),
                                      {target.at(key)});
        const bool found = q.next();
        EXPECT_EQ(found, !deleted) << name << ": row " << target.at(key).toDouble();
        // Values are compared only when a row was read and should exist; a missing row has already
        // failed above.
        for (int i = 0; found && !deleted && i < delta.fields().size(); ++i) {
            const classlib::TFieldType type = delta.fields().at(i).type;
            // The column is first converted to the field's type and compared by that type's rule,
            // so the variant type a driver happens to return does not decide the result.
            EXPECT_TRUE(server::values::sameValue(server::values::fromColumn(q.value(i), type), target.at(i), type))
                << name << ": " << delta.fields().at(i).name.toStdString();
        }
        q.finish();
    }
}

class ResendTest : public StoreFixture {
protected:
    // Field 10 is the adjustment's number, NRSEQLALURA. The caller draws it and puts it in the row
    // beforehand; the server does not assign it here, so the same row can be sent again under the
    // same number.
    double storeAdjustment(const TRow& row)
    {
        service->setLancamento(insertDelta(L::lancParteA(), {row}));
        return row.at(10).toDouble();
    }
};

TEST_P(ResendTest, ChangeSetSentTwiceIsAcceptedTwiceAndStoresTheSameState)
{
    const double updated = storeAdjustment(adjustmentRow(service->getProximoCodigo(), "4", 100.0));
    // The adjustment to be deleted gets dependents first: a call to AtualizaParteB, a line of
    // -30.0 and an entry of 30.0 on that line. Its delete then has more than one row to deal with.
    const TRow deletedRow = adjustmentRow(service->getProximoCodigo(), "3", 30.0, QStringLiteral("4.1.1.01.0004"));
    const double deleted = storeAdjustment(deletedRow);
    service->AtualizaParteB(QStringLiteral("01"), deleted);
    const double deletedLine = service->getProximoCodigoConta();
    service->setContasLancParteA(insertDelta(L::contasLancParteA(), {lineRow(deleted, deletedLine, -30.0)}));
    service->setLancConta(insertDelta(L::lancCont(), {entryRow(deletedLine, service->getProximoCodigoLanc(), 30.0)}));

    // These rows are kept exactly as stored, since the update and the delete below must send them
    // as old values.
    const TRow mixedOld = adjustmentRow(service->getProximoCodigo(), "4", 7.0);
    const TRow mixedGone = adjustmentRow(service->getProximoCodigo(), "4", 8.0);
    storeAdjustment(mixedOld);
    storeAdjustment(mixedGone);
    const double line = service->getProximoCodigoConta();
    const TRow lineOld = lineRow(updated, line, -5.0);
    service->setContasLancParteA(insertDelta(L::contasLancParteA(), {lineOld}));
    const TRow entryGone = entryRow(line, service->getProximoCodigoLanc(), 5.0);
    service->setLancConta(insertDelta(L::lancCont(), {entryGone}));
    // Drawn ahead of the cases because two of them need it: "mixed lines" inserts this line and
    // "mixed entries" then hangs an entry on it.
    const double newLine = service->getProximoCodigoConta();

    // Builds an update that differs from the stored row in a single field, with the untouched row
    // as its old values.
    auto update = [](const TRow& row, int field, const QVariant& value) {
        TRow out = row;
        out[field] = value;
        return TDeltaRow{TDeltaRow::Op::Update, row, out};
    };
    // storeAdjustment gave back only the number, so the row is built again with the arguments it
    // was stored with; the old values must match the stored ones.
    const TRow updatedRow = adjustmentRow(updated, "4", 100.0);
    TRow mixedNew = mixedOld;
    // Clearing a field makes the resend compare a null with what the database holds.
    mixedNew[6] = QVariant();
    // All numbers are drawn while this array is built, before the first snapshot, so both sends of
    // a case carry the same keys. The cases run on the state the earlier ones left, so their order
    // matters: the entry in the last one belongs to the line inserted just before.
    struct Case {
        const char* name;
        Send send;
        const server::TableLayout& layout;
        TDelta delta;
    } cases[] = {
        {"insert", &server::LalurService::setLancamento, L::adjustments(),
         insertDelta(L::lancParteA(), {adjustmentRow(service->getProximoCodigo(), "4", 12.5)})},
        {"update", &server::LalurService::setLancamento, L::adjustments(),
         TDelta(L::lancParteA(), {update(updatedRow, 7, 150.0)})},
        {"delete with its lines and entries", &server::LalurService::setLancamento, L::adjustments(),
         TDelta(L::lancParteA(), {TDeltaRow{TDeltaRow::Op::Delete, deletedRow, {}}})},
        {"mixed adjustments", &server::LalurService::setLancamento, L::adjustments(),
         TDelta(L::lancParteA(),
                {TDeltaRow{TDeltaRow::Op::Insert, {}, adjustmentRow(service->getProximoCodigo(), "4", 9.0)},
                 TDeltaRow{TDeltaRow::Op::Update, mixedOld, mixedNew},
                 TDeltaRow{TDeltaRow::Op::Delete, mixedGone, {}}})},
        {"mixed lines", &server::LalurService::setContasLancParteA, L::accountLines(),
         TDelta(L::contasLancParteA(),
                {update(lineOld, 5, -9.0), TDeltaRow{TDeltaRow::Op::Insert, {}, lineRow(updated, newLine, -3.0)}})},
        {"mixed entries", &server::LalurService::setLancConta, L::linkedEntries(),
         TDelta(L::lancCont(),
                {TDeltaRow{TDeltaRow::Op::Delete, entryGone, {}},
                 TDeltaRow{TDeltaRow::Op::Insert, {}, entryRow(newLine, service->getProximoCodigoLanc(), 3.0)}})},
    };
    for (const Case& c : cases) {
        const QStringList before = snapshot(*db);
        EXPECT_TRUE((service.get()->*c.send)(c.delta)) << c.name;
        const QStringList once = snapshot(*db);
        // Without a visible effect of the first send, the equality after the second would prove
        // nothing.
        EXPECT_NE(once, before) << c.name;
        expectTargetStored(*db, c.layout, c.delta, c.name);
        // A refusal of the resend is recorded under the case's name and the loop goes on. The
        // first send is not caught, since a refusal there would spoil the cases that follow.
        try {
            EXPECT_TRUE((service.get()->*c.send)(c.delta)) << c.name;
        } catch (const rpc::RpcError& e) {
            ADD_FAILURE() << c.name << ": resend refused: " << e.what();
        }
        EXPECT_EQ(snapshot(*db), once) << c.name;
    }
    // The change set named only the adjustment; its line had to be removed by the server along
    // with it.
    EXPECT_EQ(
        db->scalar(QStringLiteral("SELECT COUNT(*) FROM CONTASLANCPARTEA WHERE NRSEQLALURA = ?"), {deleted}).toInt(),
        0);
    // check() returns its findings as texts, so an empty list means the stored data is consistent
    // after all the resends.
    EXPECT_TRUE(server::InvariantChecker::check(*db).isEmpty())
        << server::InvariantChecker::check(*db).join('\n').toStdString();
}

TEST_P(ResendTest, ResendWithANewChangeAppliesTheNewOne)
{
    const TRow first = adjustmentRow(service->getProximoCodigo(), "4", 10.0);
    const TRow second = adjustmentRow(service->getProximoCodigo(), "4", 20.0);
    storeAdjustment(second);
    TRow secondNew = second;
    secondNew[7] = 25.0;
    // The first save was committed, its answer lost; the next save carries it with a new change.
    service->setLancamento(insertDelta(L::lancParteA(), {first}));
    // One row is already at its target and the other still at its old values, 20.0 going to 25.0.
    // The server has to judge each row by itself: taking the whole set as a resend would lose the
    // new change, and refusing the repeated insert would lose the save.
    const TDelta next(L::lancParteA(), {TDeltaRow{TDeltaRow::Op::Insert, {}, first},
                                        TDeltaRow{TDeltaRow::Op::Update, second, secondNew}});
    EXPECT_TRUE(service->setLancamento(next));
    expectTargetStored(*db, L::adjustments(), next, "resend with a new change");
}

// The stored amount goes from 100.0 to 300.0 behind the sender's back. An update from 100.0 to
// 200.0 then finds neither its old value nor its target, so it cannot pass for a resend.
TEST_P(ResendTest, ResendWhoseTargetDiffersFromTheStoredRowIsRefusedWhole)
{
    const TRow stored = adjustmentRow(service->getProximoCodigo(), "4", 100.0);
    storeAdjustment(stored);
    TRow others = stored;
    others[7] = 300.0; // what someone else wrote meanwhile
    service->setLancamento(TDelta(L::lancParteA(), {TDeltaRow{TDeltaRow::Op::Update, stored, others}}));
    TRow mine = stored;
    mine[7] = 200.0;
    // Starts from the stored 300.0 and differs only in field 6, so the amount alone matches. All
    // fields must agree before a row counts as already stored.
    TRow othersText = others;
    othersText[6] = QStringLiteral("Outro histórico");
    struct Case {
        const char* name;
        TDeltaRow row;
        const char* text;
    } cases[] = {
        {"insert", TDeltaRow{TDeltaRow::Op::Insert, {}, mine}, "já está cadastrado"},
        {"update", TDeltaRow{TDeltaRow::Op::Update, stored, mine}, "alterado ou excluído por outro usuário"},
        {"update to a value differing in one field", TDeltaRow{TDeltaRow::Op::Update, stored, othersText},
         "alterado ou excluído por outro usuário"},
        {"delete", TDeltaRow{TDeltaRow::Op::Delete, stored, {}}, "alterado ou excluído por outro usuário"},
    };
    for (const Case& c : cases) {
        // Drawn before the snapshot, which covers SEQUENCIA, so the draw itself is not taken for a
        // trace of the refused save.
        const double fresh = service->getProximoCodigo();
        const QStringList before = snapshot(*db);
        try {
            // A new row goes first: the refusal takes it back with the rest.
            service->setLancamento(
                TDelta(L::lancParteA(), {TDeltaRow{TDeltaRow::Op::Insert, {}, adjustmentRow(fresh, "4", 1.0)}, c.row}));
            // Reached only when no error was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const rpc::RpcError& e) {
            EXPECT_EQ(e.code(), rpc::ServerRefusal) << c.name;
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.text))) << c.name << ": " << e.what();
        }
        // Equal snapshots show that the refusal also undid the valid insert placed ahead of the
        // conflicting row.
        EXPECT_EQ(snapshot(*db), before) << c.name;
    }
}

// Each test runs once per driver, and the lambda makes the driver's name the test's suffix.
// GoogleTest allows only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Drivers, ResendTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
