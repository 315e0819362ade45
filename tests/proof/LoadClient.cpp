/*
 * Plays one user against the server and compares what it reads with its own record of what it
 * wrote. run repeats session, followed by contend when shared rows were given, until the stop flag
 * is set or an exception ends the loop. An adjustment that survives a complete session goes into
 * m_kept, which verify later compares with a fresh load. m_stats is not synchronised, so other
 * threads should read it after run has ended; m_sessionsDone and m_ended are atomic for use
 * meanwhile.
 */
#include "LoadClient.h"

#include "Layouts.h"
#include "NetConnection.h"
#include "ProofData.h"
#include "RpcError.h"

#include <QDate>
#include <QThread>

using classlib::TDataPacket;
using classlib::TRow;

namespace {
const char* const kLedgerAccounts[] = {"4.1.1.01.0004", "4.1.1.01.0005", "4.1.1.01.0006", "4.1.1.01.0007",
                                       "4.1.1.01.0003"};
const char* const kPartBAccounts[] = {"2.1.1.02.0003", "2.3.1.01.0003"};
// contend looks for this fragment in a refusal, so it has to match the server's wording; otherwise
// an expected conflict ends the run as an error.
const QString kConflictText = QStringLiteral("foi alterado ou excluído por outro usuário");

// A variant that cannot be converted yields a default-constructed packet, not an exception.
TDataPacket packetOf(const QVariant& v)
{
    return v.value<TDataPacket>();
}
} // namespace

// The stop flag is held by reference and must outlive this client.
LoadClient::LoadClient(quint16 port, int index, QVector<double> contested, const std::atomic<bool>& stop)
    : m_port(port), m_index(index), m_contested(std::move(contested)), m_stop(stop)
{
}

// Defined here, where TNetConnection is a complete type, because unique_ptr needs that to delete
// it.
LoadClient::~LoadClient() = default;

// Keeps the first 20 texts, so a failure that repeats in each session cannot fill memory. The list
// can therefore be shorter than the number of failures.
void LoadClient::fail(const QString& text)
{
    if (m_stats.errors.size() < 20) {
        m_stats.errors << QStringLiteral("client %1: %2").arg(m_index).arg(text);
    }
}

// Takes args by value, so anything written back to them is lost to the caller. Code that wants its
// own list passed calls m_net directly and counts the call itself.
QVariant LoadClient::call(const QString& method, QVariantList args)
{
    ++m_stats.calls;
    return m_net->call(method, args);
}

void LoadClient::run()
{
    m_net = std::make_unique<rpc::TNetConnection>();
    // The try encloses the whole loop: the first exception that session or contend lets out ends
    // this client and is recorded.
    try {
        proof::openClient(*m_net, m_port);
        for (int k = 0; !m_stop.load(); ++k) {
            session(k);
            if (!m_contested.isEmpty()) {
                contend(k);
            }
            ++m_stats.sessions;
            // Atomic twin of the plain counter above, for a thread that watches progress.
            ++m_sessionsDone;
        }
    } catch (const rpc::RpcError& e) {
        fail(QStringLiteral("code %1: %2").arg(e.code()).arg(e.Message()));
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
    }
    m_net.reset(); // on the thread that made it
    // Set last, after an exception too, so a true value means run no longer writes to m_stats or
    // m_kept.
    m_ended = true;
}

QVector<TRow> LoadClient::ledgerItems(const QString& account)
{
    QVariantList args{QStringLiteral("01"), account, proof::yearStart(), proof::yearEnd()};
    ++m_stats.calls;
    const TDataPacket items = packetOf(m_net->call(QStringLiteral("getLancContAut"), args));
    // The list itself was passed, not a copy through call(), so this sees the dates as they stand
    // after the call.
    if (args.at(2).toDate() != proof::yearStart() || args.at(3).toDate() != proof::yearEnd()) {
        fail(QStringLiteral("getLancContAut did not return its dates by reference"));
    }
    return items.rows();
}

// Takes one adjustment through its life: insert, account line and entries for some relationships,
// Part B calls, update, partial deletion, read-back, then removal or recording. k selects the
// variant at each step, often mixed with m_index so that clients at the same k do different work.
void LoadClient::session(int k)
{
    namespace L = server::layouts;
    const QString tax = (k % 2) ? QStringLiteral("C") : QStringLiteral("I");
    // With k = 4 and m_index = 1 this is 1 + 5 % 4 = 2.
    const QString relation = QString::number(1 + (k + m_index) % 4);
    const QString kind = QString(QLatin1Char("AEP"[k % 3]));

    const QVariant loaded =
        call(QStringLiteral("GetLancParteA"), {QStringLiteral("01"), proof::yearStart(), proof::yearEnd(), tax});
    const QVariantList pair = loaded.toList();
    if (pair.size() != 2 || pair.at(0).metaType() != QMetaType::fromType<TDataPacket>()) {
        fail(QStringLiteral("GetLancParteA answered no packet"));
        return;
    }

    const double nr = call(QStringLiteral("getProximoCodigo"), {}).toDouble();
    // Days stop at 28, so the date exists in each month. With k = 13 and m_index = 20 the result
    // is month 2, day 1 + 33 % 28 = 6.
    const double date = proof::day(1 + (k % 12), 1 + (m_index + k) % 28);
    QString partB;
    if (relation == QLatin1String("1") || relation == QLatin1String("3")) {
        // Relationships 1 and 3 need k + m_index to be even, so k has the same parity here in each
        // session of one client. Halving k first lets the choice alternate; k % 2 would stick to
        // one account.
        partB = QString::fromLatin1(kPartBAccounts[(k / 2) % 2]);
    }
    const TRow adjustment =
        proof::adjustmentRow(nr, relation, kind, tax, date, QStringLiteral("Carga c%1 s%2").arg(m_index).arg(k),
                             100.0 + m_index + k % 50, partB);
    call(QStringLiteral("setLancamento"), {QVariant::fromValue(proof::insertDelta(L::lancParteA(), {adjustment}))});
    // Mirrors what the server should hold for this adjustment; the writes below keep it in step
    // for the read-back and for verify.
    Kept kept{adjustment, 0, 0};

    // Stays 0 when the relationship takes no account line, which turns off the line and entry
    // deletions below.
    double nrConta = 0;
    QVector<TRow> entries;
    if (relation == QLatin1String("2") || relation == QLatin1String("3")) {
        const QString account = QString::fromLatin1(kLedgerAccounts[(k + m_index) % 5]);
        const QVector<TRow> items = ledgerItems(account);
        if (items.isEmpty()) {
            fail(QStringLiteral("no ledger items for %1").arg(account));
            return;
        }
        nrConta = call(QStringLiteral("getProximoCodigoConta"), {}).toDouble();
        double sum = 0;
        QVector<TRow> chosen;
        // Picks up to three neighbouring items, wrapping at the end. With 10 items, k = 2 and
        // m_index = 1 the start is (14 + 3) % 10 = 7, giving 7, 8 and 9. The bound on items.size()
        // prevents picking an item twice in a short list.
        for (int j = 0; j < 3 && j < items.size(); ++j) {
            const TRow& item = items.at((k * 7 + m_index * 3 + j) % items.size());
            // Items marked DB count as negative: 100 with DB and 30 with another mark sum to -70.
            const double amount =
                item.at(7).toString() == QLatin1String("DB") ? -item.at(6).toDouble() : item.at(6).toDouble();
            sum += amount;
            chosen << item;
        }
        const TRow& first = chosen.first();
        const TDataPacket found =
            packetOf(call(QStringLiteral("getPesqLancCont"),
                          {QStringLiteral("01"), classlib::daysToDate(first.at(2).toDouble()), account}));
        if (found.isEmpty()) {
            fail(QStringLiteral("getPesqLancCont did not find the item it was given"));
        }
        if (!call(QStringLiteral("ValidaLancCont"), {QStringLiteral("01"), first.at(3), first.at(4)}).toBool()) {
            fail(QStringLiteral("ValidaLancCont refused a ledger item"));
        }
        // The line goes in before its entries, since each entry carries nrConta; its amount is the
        // signed sum of the chosen items.
        call(QStringLiteral("setContasLancParteA"),
             {QVariant::fromValue(
                 proof::insertDelta(L::contasLancParteA(), {proof::lineRow(nr, nrConta, date, account, sum)}))});
        for (const TRow& item : chosen) {
            entries << proof::entryRow(item, nrConta, call(QStringLiteral("getProximoCodigoLanc"), {}).toDouble());
        }
        call(QStringLiteral("setLancConta"), {QVariant::fromValue(proof::insertDelta(L::lancCont(), entries))});
        kept.lines = 1;
        kept.entries = int(entries.size());
    }

    call(QStringLiteral("AtualizaParteB"), {QStringLiteral("01"), nr});
    QVariantList saldo{QStringLiteral("01"), nr, QStringLiteral("S"), partB};
    ++m_stats.calls;
    m_net->call(QStringLiteral("AtualizaSaldoParteB"), saldo);

    // Sessions with k % 3 == 2 skip the update and delete the adjustment at the end instead. The
    // step of 0.25 is exact in binary, so verify can compare amounts without a tolerance.
    if (k % 3 != 2) {
        TRow changed = kept.adjustment;
        changed[6] = QStringLiteral("Alterado c%1 s%2").arg(m_index).arg(k);
        changed[7] = changed.at(7).toDouble() + 0.25;
        call(QStringLiteral("setLancamento"),
             {QVariant::fromValue(proof::updateDelta(L::lancParteA(), kept.adjustment, changed))});
        call(QStringLiteral("AtualizaParteB"), {QStringLiteral("01"), nr});
        kept.adjustment = changed;
    }

    if (nrConta > 0 && k % 5 == 1) {
        call(QStringLiteral("setLancConta"),
             {QVariant::fromValue(proof::deleteDelta(L::lancCont(), {entries.first()}))});
        --kept.entries;
    } else if (nrConta > 0 && k % 5 == 3) {
        // Entries are removed before the line they belong to. The line is then read back, so that
        // the delete delta is built from the row as the server returns it.
        call(QStringLiteral("ExcluiLancamentosConta"), {nrConta});
        const QVariantList both = call(QStringLiteral("getContasLancParteA"), {nr}).toList();
        const QVector<TRow> lines = packetOf(both.value(0)).rows();
        call(QStringLiteral("setContasLancParteA"),
             {QVariant::fromValue(proof::deleteDelta(L::contasLancParteA(), lines))});
        kept.lines = 0;
        kept.entries = 0;
    }

    // Lines are at index 0 and entries at index 1. value() tolerates a short list, so a missing
    // part reads as an empty packet.
    const QVariantList both = call(QStringLiteral("getContasLancParteA"), {nr}).toList();
    if (packetOf(both.value(0)).rows().size() != kept.lines || packetOf(both.value(1)).rows().size() != kept.entries) {
        fail(QStringLiteral("adjustment %1 holds other lines or entries than were written").arg(nr));
    }

    // Lines and entries may still exist at this point; the second read checks that they went with
    // the adjustment. A deleted adjustment is not put in m_kept, so verify does not look for it.
    if (k % 3 == 2) {
        call(QStringLiteral("setLancamento"),
             {QVariant::fromValue(proof::deleteDelta(L::lancParteA(), {kept.adjustment}))});
        const QVariantList gone = call(QStringLiteral("getContasLancParteA"), {nr}).toList();
        if (!packetOf(gone.value(0)).isEmpty() || !packetOf(gone.value(1)).isEmpty()) {
            fail(QStringLiteral("deleting adjustment %1 left its lines or entries").arg(nr));
        }
    } else {
        m_kept.insert(nr, kept);
    }
}

void LoadClient::contend(int k)
{
    // Clients walk the same list from different offsets: with 4 targets, k = 2 and m_index = 3 the
    // index is 5 % 4 = 1.
    const double target = m_contested.at((k + m_index) % m_contested.size());
    const QVariantList pair = call(QStringLiteral("GetLancParteA"),
                                   {QStringLiteral("01"), proof::yearStart(), proof::yearEnd(), QStringLiteral("I")})
                                  .toList();
    TRow read;
    const TDataPacket adjustments = packetOf(pair.value(0));
    const int number = adjustments.fieldIndex(QStringLiteral("NRSEQLALURA"));
    for (const TRow& row : adjustments.rows()) {
        if (row.at(number).toDouble() == target) {
            read = row;
        }
    }
    if (read.isEmpty()) {
        fail(QStringLiteral("contested adjustment %1 vanished").arg(target));
        return;
    }
    // Leave the others time to read the same row before this one writes it.
    QThread::usleep(200 + 100 * (m_index % 5));
    TRow changed = read;
    changed[adjustments.fieldIndex(QStringLiteral("DSHISTLANC"))] =
        QStringLiteral("Disputa c%1 s%2").arg(m_index).arg(k);
    try {
        call(QStringLiteral("setLancamento"),
             {QVariant::fromValue(proof::updateDelta(server::layouts::lancParteA(), read, changed))});
    } catch (const rpc::RpcError& e) {
        // Both the code and the text must match to count as a conflict; anything else is rethrown
        // and ends run.
        if (e.code() != rpc::ServerRefusal || !e.Message().contains(kConflictText)) {
            throw;
        }
        ++m_stats.conflicts;
    }
}

// Opens a new connection because run has destroyed its own. Unlike run, it catches nothing, so an
// RPC error reaches the caller.
void LoadClient::verify()
{
    m_net = std::make_unique<rpc::TNetConnection>();
    proof::openClient(*m_net, m_port);
    QHash<double, TRow> stored;
    // Sessions write under both taxes and a load takes one, so the two results are merged by
    // adjustment number.
    for (const QString& tax : {QStringLiteral("I"), QStringLiteral("C")}) {
        const QVariantList pair =
            call(QStringLiteral("GetLancParteA"), {QStringLiteral("01"), proof::yearStart(), proof::yearEnd(), tax})
                .toList();
        const TDataPacket adjustments = packetOf(pair.value(0));
        const int number = adjustments.fieldIndex(QStringLiteral("NRSEQLALURA"));
        for (const TRow& row : adjustments.rows()) {
            stored.insert(row.at(number).toDouble(), row);
        }
    }
    for (auto it = m_kept.cbegin(); it != m_kept.cend(); ++it) {
        const auto found = stored.constFind(it.key());
        if (found == stored.cend()) {
            fail(QStringLiteral("accepted adjustment %1 is missing").arg(it.key()));
            continue;
        }
        // Columns 6 and 7 are the ones session changes in its update, so a lost update shows here.
        if (found->at(6) != it->adjustment.at(6) || found->at(7).toDouble() != it->adjustment.at(7).toDouble()) {
            fail(QStringLiteral("adjustment %1 reads back other values").arg(it.key()));
        }
        const QVariantList both = call(QStringLiteral("getContasLancParteA"), {it.key()}).toList();
        if (packetOf(both.value(0)).rows().size() != it->lines
            || packetOf(both.value(1)).rows().size() != it->entries) {
            fail(QStringLiteral("adjustment %1 reads back other lines or entries").arg(it.key()));
        }
    }
    m_net.reset();
}
