/*
 * Drives PostgreSQL's command-line tools to build a throwaway cluster and hands out connection
 * URLs to it. Both public calls go through one function-local static, whose constructor runs the
 * set-up steps and whose destructor stops the server. When a set-up step fails, m_started stays
 * false and later requests get an empty string. The server listens only on a Unix socket inside
 * the temporary directory.
 */
#include "PrivatePostgres.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <unistd.h>

namespace {

// Walks the version directories from the last name to the first: with 14 and 16 installed, 16
// wins. A version without initdb is passed over.
QString binDir()
{
    const QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString dir = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(*it);
        if (QFileInfo::exists(dir + QStringLiteral("/initdb"))) {
            return dir;
        }
    }
    return {};
}

// initdb/pg_ctl refuse to run as root, so as root they run as the postgres user on a
// directory handed to it.
class Cluster {
public:
    Cluster()
    {
        m_bin = binDir();
        if (m_bin.isEmpty() || !m_dir.isValid()) {
            return;
        }
        m_asRoot = ::geteuid() == 0;
        // QTemporaryDir gives access to its owner alone, so the directory must change hands before
        // initdb writes to it.
        if (m_asRoot && !run(QStringLiteral("chown"), {QStringLiteral("postgres"), m_dir.path()}, false)) {
            return;
        }
        const QString data = m_dir.filePath(QStringLiteral("data"));
        if (!run(m_bin + QStringLiteral("/initdb"),
                 {QStringLiteral("-D"), data, QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-U"),
                  QStringLiteral("postgres"), QStringLiteral("--no-sync"), QStringLiteral("-E"),
                  QStringLiteral("UTF8")},
                 m_asRoot)) {
            return;
        }
        // Port 0 lets the system pick a free number. With TCP off, that number only names the
        // socket file, so the server, createdb and url() must all use the same one.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses='' -c fsync=off -c max_connections=100")
                                    .arg(m_port)
                                    .arg(m_dir.path());
        // The -w option waits until the server is ready, so m_started is not set too early.
        if (!run(m_bin + QStringLiteral("/pg_ctl"),
                 {QStringLiteral("-D"), data, QStringLiteral("-o"), options, QStringLiteral("-l"),
                  m_dir.filePath(QStringLiteral("log")), QStringLiteral("-w"), QStringLiteral("start")},
                 m_asRoot)) {
            return;
        }
        m_started = true;
    }
    ~Cluster()
    {
        // An immediate stop skips the final checkpoint, which is fine for data about to be
        // deleted. The directory goes after this body, when m_dir is destroyed.
        if (m_started) {
            run(m_bin + QStringLiteral("/pg_ctl"),
                {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"),
                 QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
                m_asRoot);
        }
    }
    QString url(const QString& db) const
    {
        if (!m_started) {
            return {};
        }
        return QStringLiteral("postgresql://postgres@localhost:%1/%2?host=%3").arg(m_port).arg(db, m_dir.path());
    }
    bool createDatabase(const QString& name)
    {
        return m_started
               && run(m_bin + QStringLiteral("/createdb"),
                      {QStringLiteral("-h"), m_dir.path(), QStringLiteral("-p"), QString::number(m_port),
                       QStringLiteral("-U"), QStringLiteral("postgres"), name},
                      m_asRoot);
    }

private:
    static bool run(const QString& program, const QStringList& args, bool asPostgres)
    {
        QProcess p;
        if (asPostgres) {
            p.start(QStringLiteral("runuser"),
                    QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program}
                        + args);
        } else {
            p.start(program, args);
        }
        // A program that cannot be started also gives false here, as does one still running after
        // 120 seconds.
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QTemporaryDir m_dir;
    QString m_bin;
    quint16 m_port = 0;
    bool m_asRoot = false;
    bool m_started = false;
};

Cluster& cluster()
{
    static Cluster c;
    return c;
}

} // namespace

QString PrivatePostgres::url()
{
    return cluster().url(QStringLiteral("postgres"));
}

QString PrivatePostgres::freshDatabase(const QString& name)
{
    // createdb refuses an existing name, so each name works once per test program.
    if (!cluster().createDatabase(name)) {
        return {};
    }
    return cluster().url(name);
}
