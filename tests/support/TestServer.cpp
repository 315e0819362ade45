/*
 * Runs the server binary as a child process and deals with it through its command line, its
 * standard output and its database. Starting settles the database first, optionally fills it in a
 * separate run that ends before the server opens it, and then launches the server and reads the
 * port from its output. Restarting goes through the same launch with the port already known. The
 * tool runs are further processes on the same database path, so they need a start before them.
 */
#include "TestServer.h"

#include "TestPaths.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QUuid>
#include <stdexcept>

namespace testsupport {

namespace {
std::runtime_error failure(const QString& text)
{
    return std::runtime_error(text.toStdString());
}
} // namespace

// Errors are collected in a string and thrown only at the end, so a failed statement still closes
// and unregisters its connection. Binds are positional, in list order; a statement that yields no
// rows gives an empty list.
QList<QVariantList> query(const QString& database, const QString& sql, const QVariantList& binds, Access access)
{
    QList<QVariantList> rows;
    QString error;
    // Qt keeps connections in a registry by name, so a fresh UUID keeps one call from replacing
    // the connection of another.
    const QString name = QStringLiteral("testsupport-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        // db and q live in this inner block because removeDatabase below requires that no object
        // still uses the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(database);
        // The timeout is in milliseconds: a locked database is retried for up to 5 seconds before
        // the statement fails.
        db.setConnectOptions(access == Access::ReadOnly
                                 ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000")
                                 : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            error = QStringLiteral("cannot open %1: %2").arg(database, db.lastError().text());
        } else {
            QSqlQuery q(db);
            if (!q.prepare(sql)) {
                error = q.lastError().text();
            } else {
                for (const QVariant& v : binds) {
                    q.addBindValue(v);
                }
                if (!q.exec()) {
                    error = q.lastError().text();
                }
            }
            while (error.isEmpty() && q.next()) {
                QVariantList row;
                for (int i = 0; i < q.record().count(); ++i) {
                    row << q.value(i);
                }
                rows << row;
            }
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!error.isEmpty()) {
        throw failure(QStringLiteral("%1\n%2").arg(error, sql));
    }
    return rows;
}

TestServer::TestServer() = default;

TestServer::~TestServer()
{
    stop();
}

void TestServer::start(bool demo, QString database)
{
    // A server from an earlier start must end before m_dir is replaced, since replacing it deletes
    // the folder that holds its database.
    stop();
    if (database.isEmpty()) {
        m_dir = std::make_unique<QTemporaryDir>();
        if (!m_dir->isValid()) {
            throw failure(QStringLiteral("cannot create a temporary directory"));
        }
        database = m_dir->filePath(QStringLiteral("lalur.db"));
    }
    m_database = database;
    if (demo) {
        QProcess init;
        init.start(QString::fromUtf8(serverBinary()), {QStringLiteral("--init-demo"), QStringLiteral("--demo-plain"),
                                                       QStringLiteral("--database"), m_database});
        if (!init.waitForFinished(120000) || init.exitStatus() != QProcess::NormalExit || init.exitCode() != 0) {
            throw failure(QStringLiteral("lalur-server --init-demo failed: ")
                          + QString::fromUtf8(init.readAllStandardError()));
        }
    }
    // Port 0 lets the system pick a free port; launch stores the one actually reported.
    launch(0);
}

// Returns only once the server has printed its listening line, so callers can connect at once and
// m_port is valid. On failure it throws and leaves m_port as it was.
void TestServer::launch(quint16 port)
{
    m_process = std::make_unique<QProcess>();
    // Standard error goes straight to the test's own, which leaves standard output to be searched
    // for the listening line.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QString::fromUtf8(serverBinary()), QStringList{QStringLiteral("--database"), m_database,
                                                                    QStringLiteral("--port"), QString::number(port)}
                                                            + m_extra);
    if (!m_process->waitForStarted(10000)) {
        throw failure(QStringLiteral("cannot start lalur-server: ") + m_process->errorString());
    }
    static const QRegularExpression listening(QStringLiteral("^lalur-server listening on (.+):(\\d+)\\s*$"));
    QByteArray pending;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        // Only whole lines are read; matching half a line could miss the announcement or cut the
        // port short.
        if (!m_process->canReadLine()) {
            if (m_process->state() != QProcess::Running) {
                throw failure(QStringLiteral("lalur-server ended before listening"));
            }
            // The short wait lets the loop recheck the process state and the 30-second deadline
            // even when nothing is printed.
            m_process->waitForReadyRead(100);
            continue;
        }
        const QString line = QString::fromUtf8(m_process->readLine());
        const auto match = listening.match(line);
        if (match.hasMatch()) {
            m_port = static_cast<quint16>(match.captured(2).toUInt());
            return;
        }
    }
    throw failure(QStringLiteral("lalur-server did not report listening in time"));
}

// Standard output and error arrive merged in *out. A non-zero exit code is returned, not thrown;
// exceptions are kept for a tool that does not start or does not finish within two minutes.
int TestServer::runTool(const QStringList& arguments, QString* out, const QByteArray& input) const
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QString::fromUtf8(serverBinary()), QStringList{QStringLiteral("--database"), m_database} + arguments);
    if (!tool.waitForStarted(10000)) {
        throw failure(QStringLiteral("cannot start lalur-server: ") + tool.errorString());
    }
    tool.write(input);
    // Closing the channel gives the tool an end of input, without which one that reads to the end
    // would wait until the timeout.
    tool.closeWriteChannel();
    if (!tool.waitForFinished(120000)) {
        tool.kill();
        tool.waitForFinished();
        throw failure(QStringLiteral("lalur-server %1 did not finish").arg(arguments.join(QLatin1Char(' '))));
    }
    if (out) {
        *out = QString::fromUtf8(tool.readAll());
    }
    // After a crash the exit code means nothing, so -1 stands for it.
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

void TestServer::addUser(const QString& name, const QString& password, const QString& companies, bool readOnly)
{
    QStringList args{QStringLiteral("--add-user"), name, QStringLiteral("--companies"), companies};
    if (readOnly) {
        args << QStringLiteral("--read-only");
    }
    QString out;
    if (runTool(args, &out, password.toUtf8() + '\n') != 0) {
        throw failure(QStringLiteral("lalur-server --add-user failed: ") + out);
    }
}

bool TestServer::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

qint64 TestServer::pid() const
{
    return isRunning() ? qint64(m_process->processId()) : 0;
}

// Keeps the database, its folder and m_port, so restart can bring the server back on the data the
// kill left behind.
void TestServer::kill()
{
    if (m_process) {
        m_process->kill();
        m_process->waitForFinished(10000);
        m_process.reset();
    }
}

void TestServer::stop()
{
    // Asks the process to end and gives it 5 seconds before killing it. Without a process this
    // does nothing, so repeated calls are harmless.
    if (m_process) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
        m_process.reset();
    }
}

void TestServer::restart()
{
    const quint16 port = m_port;
    stop();
    // The port may linger briefly after the old process is gone.
    for (int attempt = 0;; ++attempt) {
        try {
            launch(port);
            return;
        } catch (const std::runtime_error&) {
            // Attempts 0 to 49 are each followed by a 100 ms pause, about 5 seconds in all; the
            // failure of attempt 50, the 51st launch, reaches the caller.
            if (attempt >= 50) {
                throw;
            }
            QThread::msleep(100);
        }
    }
}

} // namespace testsupport
