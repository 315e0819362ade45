#pragma once

// The one checker of the rules that must hold after every stage of a session and after every
// fault: the server's own checker (lalur-server --check) over the stored data, numbers unique
// in their tables, and what the screen's mirrors hold equal to what a fresh load returns.
// Every function returns one text per violation (empty: all good).

#include "DataPacket.h"

namespace classlib {
class TClientDataSet;
}

#include <QDate>
#include <QString>
#include <QStringList>

class TfrmLalurA;

namespace e2e {

struct Selection {
    QString company;
    QDate from;
    QDate to;
    QString tax; // "I" or "C"
};

class Invariants {
public:
    // Runs the server program's checker on the database (the server may be running).
    static QStringList serverCheck(const QString& database);
    // No number drawn twice: NRSEQLALURA, NRSEQCONTLALURA, NRSEQLANCLALURA (SQLite file).
    static QStringList uniqueNumbers(const QString& database);
    // Amounts flow upwards in the stored data: every account line holds the signed sum of its
    // linked entries (debits negative), and every adjustment with account lines (relationship
    // 2 or 3) holds the absolute sum of its lines.
    static QStringList amountsAddUp(const QString& database);
    // The adjustments mirror against GetLancParteA of the screen's last loaded selection, and,
    // when the detail page holds an adjustment, the account-line and entry mirrors against
    // getContasLancParteA, through a second connection of its own.
    static QStringList mirrorsMatchServer(const TfrmLalurA* screen, quint16 port);
    // The record sets themselves with their pending changes undone (what the screen saw the
    // server accept) against a fresh load of the current adjustment and of the selection: the
    // server holds exactly that, nothing lost and nothing it was never sent.
    static QStringList acceptedMatchServer(const TfrmLalurA* screen, quint16 port);
    // All of the above but acceptedMatchServer.
    static QStringList all(const TfrmLalurA* screen, const QString& database, quint16 port);

    // The selection the screen loaded last (header company, period of the last load, tax).
    static Selection loadedSelection(const TfrmLalurA* screen);
    // Fresh answers through a second connection; raise rpc::RpcError on failure.
    static QVariantList freshLoad(quint16 port, const Selection& selection);
    static QVariantList freshAccounts(quint16 port, double nrSeqLalurA);

    // The rows of a record set as they were when its change log was last merged.
    static classlib::TDataPacket savedState(const classlib::TClientDataSet& set, const QString& keyField);

    // Rows matched by the key field; the fields both packets have are compared (numbers to
    // the cent, dates to the day, a null text equal to an empty one).
    static QStringList comparePackets(const QString& what, const classlib::TDataPacket& screen,
                                      const classlib::TDataPacket& server, const QString& keyField);
};

} // namespace e2e
