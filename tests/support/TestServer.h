#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

namespace testsupport {

// The rows of one statement on a SQLite database file, through a connection of its own that
// waits while the server writes. Read-only unless Access::Write (seeding a test's data, committed
// at once). Raises std::runtime_error when the file does not open or the statement fails.
enum class Access { ReadOnly, Write };
QList<QVariantList> query(const QString& database, const QString& sql, const QVariantList& binds = {},
                          Access access = Access::ReadOnly);

// A real lalur-server on loopback with a fresh SQLite database of its own, for one test.
// start() fills the database with the demo content (unless demo is false), starts the server
// on a free port and waits for its "listening" line. Failures raise std::runtime_error.
class TestServer {
public:
    TestServer();
    ~TestServer(); // stops the server

    // database: an existing file or PostgreSQL URL to use instead of a new temporary file.
    void start(bool demo = true, QString database = {});
    quint16 port() const { return m_port; }
    QString databasePath() const { return m_database; }
    bool isRunning() const;
    qint64 pid() const; // the server process, 0 when none runs
    // The stored data as the server holds it, read without writing to it.
    QList<QVariantList> query(const QString& sql, const QVariantList& binds = {}) const
    {
        return testsupport::query(m_database, sql, binds);
    }

    // Extra arguments of every later launch (e.g. --tls-cert/--tls-key).
    void setExtraArguments(const QStringList& arguments) { m_extra = arguments; }
    // lalur-server --add-user on this server's database, the password on standard input.
    void addUser(const QString& name, const QString& password, const QString& companies = QStringLiteral("all"),
                 bool readOnly = false);
    // Runs lalur-server with these arguments on this database; the exit code, output in *out.
    int runTool(const QStringList& arguments, QString* out = nullptr, const QByteArray& input = {}) const;

    void kill();    // SIGKILL, as a crash would
    void stop();    // orderly end
    void restart(); // same database and port

private:
    void launch(quint16 port);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_database;
    QStringList m_extra;
    quint16 m_port = 0;
};

} // namespace testsupport
