/*
 * Settles how many workers may run, from the number asked for and, on PostgreSQL, from the
 * connections the server can still admit. On other databases the wanted number is returned
 * unchanged.
 */
#include "WorkerCount.h"

#include "Database.h"
#include "Exceptions.h"

#include "ServerTypes.h"

namespace server {

namespace {
// Connections left to the tools and to a second look at the data.
constexpr int kSpareConnections = 3;
} // namespace

int workerCount(Database& db, int asked, QString* note)
{
    const int wanted = asked > 0 ? asked : rpc::defaultWorkerCount();
    if (!db.isPostgres()) {
        return wanted;
    }
    // The limits are read from the running server, so they hold for this moment only.
    const int max = db.scalar(QStringLiteral("SELECT current_setting('max_connections')::int")).toInt();
    const int reserved =
        db.scalar(QStringLiteral("SELECT current_setting('superuser_reserved_connections')::int")).toInt();
    // Those already open, this one apart (it closes before the workers open theirs).
    const int others = db.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client "
                                                "backend' AND pid <> pg_backend_pid()"))
                           .toInt();
    // With 100 connections, 3 reserved, 10 open and 3 spare, 84 remain: asking for 90 gives 84 and
    // a note, asking for 8 gives 8.
    const int allowed = max - reserved - others - kSpareConnections;
    if (allowed < 1) {
        throw classlib::Exception(QStringLiteral("O PostgreSQL não admite mais conexões para os trabalhadores do "
                                                 "servidor (max_connections %1, %2 reservadas, %3 abertas).")
                                      .arg(max)
                                      .arg(reserved)
                                      .arg(others));
    }
    // note is written only in this branch and must not be null then; otherwise it stays as the
    // caller left it.
    if (wanted > allowed) {
        *note = QStringLiteral("%1 trabalhadores em vez de %2: o PostgreSQL admite %3 conexões (max_connections), "
                               "%4 reservadas, %5 já abertas, %6 deixadas livres.")
                    .arg(allowed)
                    .arg(wanted)
                    .arg(max)
                    .arg(reserved)
                    .arg(others)
                    .arg(kSpareConnections);
        return allowed;
    }
    return wanted;
}

} // namespace server
