/*
 * Collects disagreements between the stored data, the screen's record sets and a fresh read from
 * the server, as lines of text; an empty list from a check means it found nothing. One group of
 * checks works on the database alone, through the server program and SQL queries. The other loads
 * the same selection over a connection of its own and passes both sides to comparePackets, which
 * matches rows by key and fields by name. Failures to query or load become lines in the result
 * too, so they are not mistaken for agreement.
 */
#include "Invariants.h"

#include "Cli_fsc41500.h"
#include "NetConnection.h"
#include "ScreenDriver.h"
#include "ServerAccess.h"
#include "TComboBox.h"
#include "TMaskEdit.h"
#include "TPageControl.h"
#include "TPanel.h"
#include "TTabSheet.h"
#include "TestPaths.h"
#include "TestServer.h"

#include <QHash>
#include <QProcess>
#include <cmath>

namespace e2e {

using classlib::TDataPacket;
using classlib::TFieldType;

namespace {

// The caller owns the result. A separate connection keeps the check from going through the
// screen's own one.
rpc::TNetConnection* secondConnection(quint16 port)
{
    auto* c = new rpc::TNetConnection();
    c->ServerName = QStringLiteral("FSC41500.rdmLalurA");
    c->Host = QStringLiteral("127.0.0.1");
    c->Port = port;
    c->TimeoutMs = 20000;
    // Logs in and trusts the server as the screen does (TLS and login of the host's settings).
    ServerAccess::configure(*c);
    return c;
}

// The rows of a query on the stored data; a query that fails is one violation.
QList<QVariantList> stored(const QString& database, const QString& sql, QStringList& out)
{
    try {
        return testsupport::query(database, sql);
    } catch (const std::runtime_error& e) {
        // The empty result skips the caller's loop, so this message is all that is reported for
        // the query.
        out << QString::fromStdString(e.what());
        return {};
    }
}

// Makes keys comparable across number types: 12 and 12.0 both give "12", and large numbers get no
// exponent. Decimals are rounded away, so it suits whole-number keys only; anything that is not a
// number keeps its text.
QString keyText(const QVariant& v)
{
    bool isNumber = false;
    const double d = v.toDouble(&isNumber);
    return isNumber ? QString::number(d, 'f', 0) : v.toString();
}

bool sameValue(TFieldType type, const QVariant& a, const QVariant& b)
{
    switch (type) {
    case TFieldType::Float:
        if (a.isNull() || b.isNull()) {
            // A null amount counts as zero: null against 0.00 is equal, null against 0.01 is not.
            // The tolerance of half a hundredth absorbs the rounding of doubles.
            return a.isNull() == b.isNull() || std::fabs(a.toDouble() - b.toDouble()) < 0.005;
        }
        return std::fabs(a.toDouble() - b.toDouble()) < 0.005;
    case TFieldType::DateTime:
        if (a.isNull() || b.isNull()) {
            return a.isNull() == b.isNull();
        }
        // Only the day counts, so 45322.0 and 45322.5 are the same. A null date equals nothing but
        // another null.
        return std::floor(a.toDouble()) == std::floor(b.toDouble());
    case TFieldType::String:
        break;
    }
    // Texts must match exactly, except that null and empty are the same here.
    return a.toString() == b.toString();
}

} // namespace

QStringList Invariants::serverCheck(const QString& database)
{
    QProcess p;
    // Brings the error output into the same text, so messages written there are reported as well.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QString::fromUtf8(testsupport::serverBinary()),
            {QStringLiteral("--check"), QStringLiteral("--database"), database});
    // Also true when the program could not be started. The second wait lets a killed process end
    // before the QProcess object is destroyed.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished(5000);
        return {QStringLiteral("lalur-server --check did not finish")};
    }
    const QString out = QString::fromUtf8(p.readAll()).trimmed();
    if (p.exitCode() == 0) {
        return {};
    }
    QStringList problems = out.split(u'\n', Qt::SkipEmptyParts);
    // A failing exit code without output must still give a line, or the empty list would read as
    // success.
    if (problems.isEmpty()) {
        problems << QStringLiteral("lalur-server --check ended with %1").arg(p.exitCode());
    }
    return problems;
}

QStringList Invariants::uniqueNumbers(const QString& database)
{
    QStringList out;
    const struct {
        const char* number;
        const char* table;
    } numbered[] = {
        {"NRSEQLALURA", "LANCPARTEA"}, {"NRSEQCONTLALURA", "CONTASLANCPARTEA"}, {"NRSEQLANCLALURA", "LANCCONTLALUR"}};
    for (const auto& n : numbered) {
        // Names come from the table above, never from input.
        const QString sql = QStringLiteral("SELECT %1, COUNT(*) FROM %2 GROUP BY %1 HAVING COUNT(*) > 1")
                                .arg(QLatin1String(n.number), QLatin1String(n.table));
        for (const QVariantList& row : stored(database, sql, out)) {
            // The query returns only repeated numbers: 7 stored twice in LANCPARTEA gives the row
            // (7, 2) and one line here.
            out << QStringLiteral("%1 %2 appears %3 times in %4")
                       .arg(QLatin1String(n.number), row.at(0).toString(), row.at(1).toString(),
                            QLatin1String(n.table));
        }
    }
    return out;
}

QStringList Invariants::amountsAddUp(const QString& database)
{
    QStringList out;
    // Entries marked DB are subtracted and the others added: a DB of 30 and another entry of 100
    // must leave 70 on the account line. A line without entries gets a null sum, which reads as 0,
    // so it has to hold zero.
    const QString lines =
        QStringLiteral("SELECT C.NRSEQCONTLALURA, C.VRCDCONTCTBL, (SELECT SUM(CASE WHEN E.ID = 'DB' THEN "
                       "-E.VRLANCAMENT ELSE E.VRLANCAMENT END) FROM LANCCONTLALUR E WHERE "
                       "E.NRSEQCONTLALURA = C.NRSEQCONTLALURA) FROM CONTASLANCPARTEA C");
    for (const QVariantList& row : stored(database, lines, out)) {
        if (std::fabs(row.at(1).toDouble() - row.at(2).toDouble()) >= 0.005) {
            out << QStringLiteral("account line %1 holds %2, its entries sum %3")
                       .arg(row.at(0).toString(), row.at(1).toString(), row.at(2).toString());
        }
    }
    const QString adjustments =
        QStringLiteral("SELECT L.NRSEQLALURA, L.VRLANCAMENT, (SELECT SUM(C.VRCDCONTCTBL) FROM "
                       "CONTASLANCPARTEA C WHERE C.NRSEQLALURA = L.NRSEQLALURA) FROM LANCPARTEA L "
                       "WHERE L.IDRELACAO IN ('2', '3')");
    for (const QVariantList& row : stored(database, adjustments, out)) {
        // The adjustment holds the size of the sum without its sign: lines adding up to -70 belong
        // to an adjustment of 70, and one holding -70 is reported.
        if (std::fabs(row.at(1).toDouble() - std::fabs(row.at(2).toDouble())) >= 0.005) {
            out << QStringLiteral("adjustment %1 holds %2, its account lines sum %3")
                       .arg(row.at(0).toString(), row.at(1).toString(), row.at(2).toString());
        }
    }
    return out;
}

Selection Invariants::loadedSelection(const TfrmLalurA* screen)
{
    Selection s;
    s.company = screen->medCdEmpresa->text().trimmed(); // as shown, with its leading zero
    // The period is not read through the screen passed in, so the selection is right only while
    // these two values belong to that screen's load.
    s.from = classlib::daysToDate(dtInicial);
    s.to = classlib::daysToDate(dtFinal);
    // The first character of the chosen text is the code the server call takes.
    s.tax = testsupport::ScreenDriver::text(screen->cboTributo).left(1);
    return s;
}

// The first element of the answer is the packet of adjustments, or a text when the server refuses
// the load.
QVariantList Invariants::freshLoad(quint16 port, const Selection& selection)
{
    std::unique_ptr<rpc::TNetConnection> c(secondConnection(port));
    return c->call(QStringLiteral("GetLancParteA"), {selection.company, selection.from, selection.to, selection.tax})
        .toList();
}

// Element 0 holds the account lines of the adjustment, element 1 its linked entries.
QVariantList Invariants::freshAccounts(quint16 port, double nrSeqLalurA)
{
    std::unique_ptr<rpc::TNetConnection> c(secondConnection(port));
    return c->call(QStringLiteral("getContasLancParteA"), {nrSeqLalurA}).toList();
}

QStringList Invariants::comparePackets(const QString& what, const TDataPacket& screen, const TDataPacket& server,
                                       const QString& keyField)
{
    QStringList out;
    // The key is looked up on each side separately, because the two packets may order their fields
    // differently.
    const int sk = screen.fieldIndex(keyField);
    const int vk = server.fieldIndex(keyField);
    if (sk < 0 || vk < 0) {
        return {QStringLiteral("%1: no key field %2").arg(what, keyField)};
    }
    QHash<QString, const classlib::TRow*> serverRows;
    for (const classlib::TRow& row : server.rows()) {
        // Of several server rows with the same key the last one stays; duplicates as such are not
        // reported here.
        serverRows.insert(keyText(row.value(vk)), &row);
    }
    QHash<QString, bool> seen;
    for (const classlib::TRow& row : screen.rows()) {
        const QString key = keyText(row.value(sk));
        seen.insert(key, true);
        const classlib::TRow* other = serverRows.value(key, nullptr);
        if (!other) {
            out << QStringLiteral("%1: %2 %3 is on the screen, not on the server").arg(what, keyField, key);
            continue;
        }
        for (int i = 0; i < screen.fields().size(); ++i) {
            const classlib::TFieldDef& def = screen.fields().at(i);
            const int j = server.fieldIndex(def.name);
            // Fields the server does not send are skipped, and fields only the server has go
            // unnoticed: just the common ones are compared.
            if (j < 0) {
                continue;
            }
            if (!sameValue(def.type, row.value(i), other->value(j))) {
                out << QStringLiteral("%1: %2 %3, %4: screen '%5', server '%6'")
                           .arg(what, keyField, key, def.name, row.value(i).toString(), other->value(j).toString());
            }
        }
    }
    // The loop above starts from the screen's rows, so it cannot see a row that only the server
    // has. The hash has no fixed order, so neither do these lines.
    for (auto it = serverRows.constBegin(); it != serverRows.constEnd(); ++it) {
        if (!seen.contains(it.key())) {
            out << QStringLiteral("%1: %2 %3 is on the server, not on the screen").arg(what, keyField, it.key());
        }
    }
    return out;
}

QStringList Invariants::mirrorsMatchServer(const TfrmLalurA* screen, quint16 port)
{
    QStringList out;
    try {
        const QVariantList load = freshLoad(port, loadedSelection(screen));
        // Without this exit the text would be read as a packet, and the refusal would show up as
        // misleading differences.
        if (load.value(0).typeId() == QMetaType::QString) {
            return {QStringLiteral("fresh load refused: ") + load.value(0).toString()};
        }
        out << comparePackets(QStringLiteral("adjustments"), screen->cdsLancParteAEspelho->Data(),
                              load.value(0).value<TDataPacket>(), QStringLiteral("NRSEQLALURA"));
        // The account mirrors are compared only while the form page is active with its relation
        // panel showing. isVisibleTo asks about the panel relative to the page, so it does not
        // matter whether the window itself is on display.
        const bool detail = screen->pgcPadrao->ActivePage() == screen->tshFormulario
                            && screen->panRelacionamento->isVisibleTo(screen->tshFormulario);
        if (detail && !screen->cdsLancParteA->IsEmpty()) {
            const double nr = screen->cdsLancParteANRSEQLALURA->AsFloat();
            const QVariantList accounts = freshAccounts(port, nr);
            out << comparePackets(QStringLiteral("account lines of %1").arg(nr, 0, 'f', 0),
                                  screen->cdsContasEspelho->Data(), accounts.value(0).value<TDataPacket>(),
                                  QStringLiteral("NRSEQCONTLALURA"));
            out << comparePackets(QStringLiteral("linked entries of %1").arg(nr, 0, 'f', 0),
                                  screen->cdsLancContEspelho->Data(), accounts.value(1).value<TDataPacket>(),
                                  QStringLiteral("NRSEQLANCLALURA"));
        }
    } catch (const classlib::Exception& e) {
        // Differences found before the failure stay in the list.
        out << QStringLiteral("fresh load failed: ") + e.Message();
    }
    return out;
}

// Rebuilds the rows as they were before the pending changes by undoing the delta on a copy; the
// set itself is untouched. A row edited from 10 to 12 and not yet applied comes back with 10.
TDataPacket Invariants::savedState(const classlib::TClientDataSet& set, const QString& keyField)
{
    TDataPacket saved = set.Data();
    const classlib::TDelta delta = set.GetDelta();
    const int key = saved.fieldIndex(keyField);
    const int deltaKey = delta.fieldIndex(keyField);
    QVector<classlib::TRow>& rows = saved.mutableRows();
    // Searches the current rows, so it has to be given a change's new values: an edit may have
    // altered the key itself. Key positions are taken from the packet and the delta separately.
    // Returns -1 when no row matches.
    auto find = [&](const classlib::TRow& of) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (keyText(rows.at(i).value(key)) == keyText(of.value(deltaKey))) {
                return i;
            }
        }
        return qsizetype(-1);
    };
    for (const classlib::TDeltaRow& change : delta.rows()) {
        switch (change.op) {
        case classlib::TDeltaRow::Op::Insert:
            if (const qsizetype i = find(change.newValues); i >= 0) {
                rows.remove(i);
            }
            break;
        case classlib::TDeltaRow::Op::Update:
            if (const qsizetype i = find(change.newValues); i >= 0) {
                // Replaces the whole row, which relies on the delta listing its fields in the same
                // order as the set's packet.
                rows[i] = change.oldValues;
            }
            break;
        case classlib::TDeltaRow::Op::Delete:
            // The row goes to the end and not to its old place. That is enough for comparePackets,
            // which matches by key.
            rows.append(change.oldValues);
            break;
        }
    }
    return saved;
}

// Compares the editing sets with their pending changes undone, where mirrorsMatchServer compares
// the mirrors as they stand. It can therefore run while the user's changes are still unsaved.
QStringList Invariants::acceptedMatchServer(const TfrmLalurA* screen, quint16 port)
{
    QStringList out;
    try {
        const QVariantList load = freshLoad(port, loadedSelection(screen));
        out << comparePackets(QStringLiteral("saved adjustments"),
                              savedState(*screen->cdsLancParteA, QStringLiteral("NRSEQLALURA")),
                              load.value(0).value<TDataPacket>(), QStringLiteral("NRSEQLALURA"));
        // Account lines belong to the current adjustment, so without one there is no number to ask
        // the server for.
        if (!screen->cdsLancParteA->IsEmpty()) {
            const QVariantList accounts = freshAccounts(port, screen->cdsLancParteANRSEQLALURA->AsFloat());
            out << comparePackets(QStringLiteral("saved account lines"),
                                  savedState(*screen->cdsContasLancParteA, QStringLiteral("NRSEQCONTLALURA")),
                                  accounts.value(0).value<TDataPacket>(), QStringLiteral("NRSEQCONTLALURA"));
            out << comparePackets(QStringLiteral("saved linked entries"),
                                  savedState(*screen->cdsLancCont, QStringLiteral("NRSEQLANCLALURA")),
                                  accounts.value(1).value<TDataPacket>(), QStringLiteral("NRSEQLANCLALURA"));
        }
    } catch (const classlib::Exception& e) {
        out << QStringLiteral("fresh load failed: ") + e.Message();
    }
    return out;
}

QStringList Invariants::all(const TfrmLalurA* screen, const QString& database, quint16 port)
{
    QStringList out = serverCheck(database);
    out << uniqueNumbers(database);
    out << amountsAddUp(database);
    // Without a screen only the stored data is checked. acceptedMatchServer is not part of this
    // run and has to be called on its own.
    if (screen) {
        out << mirrorsMatchServer(screen, port);
    }
    return out;
}

} // namespace e2e
