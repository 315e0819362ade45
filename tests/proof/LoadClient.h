#pragma once

#include "DataPacket.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

namespace rpc {
class TNetConnection;
}

// One scripted user of the load test, on a thread of its own with its own connection.
// Each session loads a selection, draws numbers, inserts an adjustment (relationship 1 to 4 in
// turn) with account lines and entries taken from the ledger, runs the Part B calls, updates
// some rows and deletes some at each level. Contenders also edit rows shared with other
// clients; the only error those may meet is the server's conflict refusal.
class LoadClient {
public:
    struct Stats {
        qint64 calls = 0;
        qint64 sessions = 0;
        qint64 conflicts = 0;
        QStringList errors; // anything but an expected conflict refusal
    };

    LoadClient(quint16 port, int index, QVector<double> contested, const std::atomic<bool>& stop);
    ~LoadClient();

    void run(); // until stop is set; the connection lives on the calling thread
    // After run(): what a fresh load returns must match what this client kept (own rows only).
    void verify();
    const Stats& stats() const { return m_stats; }
    // Whole sessions made so far; readable while run() goes on.
    qint64 sessionsDone() const { return m_sessionsDone.load(); }
    bool ended() const { return m_ended.load(); }

private:
    struct Kept {
        classlib::TRow adjustment;
        int lines = 0;
        int entries = 0;
    };
    QVariant call(const QString& method, QVariantList args);
    void session(int k);
    void contend(int k);
    QVector<classlib::TRow> ledgerItems(const QString& account);
    void fail(const QString& text);

    quint16 m_port;
    int m_index;
    QVector<double> m_contested;
    const std::atomic<bool>& m_stop;
    std::unique_ptr<rpc::TNetConnection> m_net;
    QHash<double, Kept> m_kept;
    Stats m_stats;
    std::atomic<qint64> m_sessionsDone{0};
    std::atomic<bool> m_ended{false};
};
