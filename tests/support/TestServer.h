#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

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

    void kill();    // SIGKILL, as a crash would
    void stop();    // orderly end
    void restart(); // same database and port

private:
    void launch(quint16 port);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_database;
    quint16 m_port = 0;
};

} // namespace testsupport
