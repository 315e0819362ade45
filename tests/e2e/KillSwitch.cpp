/*
 * Polls a table's row count over a read-only SQLite connection on a second thread and sends
 * SIGKILL once the count passes the threshold; the constructor starts that thread, the destructor
 * stops and joins it, and atomics carry the result to the caller.
 */
#include "KillSwitch.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <chrono>
#include <signal.h>

namespace e2e {

KillSwitch::KillSwitch(qint64 pid, QString database, QString table, qint64 threshold, int delayUs)
    : m_pid(pid), m_database(std::move(database)), m_table(std::move(table)), m_threshold(threshold), m_delayUs(delayUs)
{
    m_thread = std::thread([this] { watch(); });
}

KillSwitch::~KillSwitch()
{
    // Set before join(), which would otherwise wait for the kill or the 30-second deadline.
    m_stop = true;
    m_thread.join();
}

void KillSwitch::watch()
{
    // Qt ties a connection to the thread that made it, hence a unique name here. The inner block
    // destroys db and its queries before removeDatabase().
    const QString name = QStringLiteral("e2e-kill-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_database);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=1000"));
        if (db.open()) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!m_stop && std::chrono::steady_clock::now() < deadline) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(m_table)) && q.next()
                    && q.value(0).toLongLong() > m_threshold) {
                    m_rowsWhenFired = q.value(0).toLongLong();
                    std::this_thread::sleep_for(std::chrono::microseconds(m_delayUs));
                    ::kill(pid_t(m_pid), SIGKILL);
                    m_fired = true;
                    break;
                }
                // Ends the read, so no open SELECT keeps a lock during the pause.
                q.finish();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace e2e
