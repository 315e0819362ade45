#pragma once

// Kills the server process (SIGKILL) from a thread of its own while the screen is busy in a
// synchronous call: as soon as a table of the server's database holds more rows than a
// threshold, i.e. right after the server committed the N-th row of a long walk.

#include <QString>
#include <atomic>
#include <thread>

namespace e2e {

class KillSwitch {
public:
    // table: a name from the schema (not input); fires once the row count exceeds threshold.
    // delayUs: how long after the threshold the kill comes (to land inside the next item's calls).
    KillSwitch(qint64 pid, QString database, QString table, qint64 threshold, int delayUs = 0);
    ~KillSwitch(); // stops watching (joins)

    bool fired() const { return m_fired; }
    qint64 rowsWhenFired() const { return m_rowsWhenFired; }

private:
    void watch();

    qint64 m_pid;
    QString m_database;
    QString m_table;
    qint64 m_threshold;
    int m_delayUs;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_fired{false};
    std::atomic<qint64> m_rowsWhenFired{0};
    std::thread m_thread;
};

} // namespace e2e
