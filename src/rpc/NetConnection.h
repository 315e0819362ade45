#pragma once

#include "RpcError.h"
#include "TlsSockets.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace rpc {

struct CallLogEntry {
    QString method;
    QVariantList args; // as sent
    qint64 microseconds = 0;
    bool ok = true;
};

// The client connection to the application server (the screen's netLalurA).
// Calls are synchronous. A dropped connection fails the call in progress with an RpcError
// whose text says so, and is opened again by the next call.
class TNetConnection : public QObject {
    Q_OBJECT
public:
    explicit TNetConnection(QObject* parent = nullptr, const QString& name = {});
    ~TNetConnection() override;

    QString ServerName; // "FSC41500.rdmLalurA"
    QString Host = QStringLiteral("127.0.0.1");
    quint16 Port = 0;
    int TimeoutMs = 120000;

    std::function<void(QObject* sender)> BeforeConnect;

    // Sent with rpc.open when User is not empty. The password lives in memory only.
    QString User;
    QString Password;
    // Asked when the server requires a login or refused the one sent: fills user and password
    // (reason: the server's text) and returns false to give up, which fails the connect.
    std::function<bool(QString& user, QString& password, const QString& reason)> OnLogin;
    TlsClientSettings Tls;

    bool Connected() const;
    void SetConnected(bool on);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    // Late-bound call by method name. Arguments passed by reference are written back from
    // the answer's "$byref". Raises RpcError for an error answer or a transport failure.
    QVariant call(const QString& method, QVariantList& args);
    QVariant call(const QString& method, std::initializer_list<QVariant> args);

    // Optional log of the calls made (method, arguments, time); off by default, and on when
    // the environment sets LALUR_TRACE=1 (then also printed to stderr).
    bool LogCalls = false;
    const QList<CallLogEntry>& callLog() const { return m_log; }
    void clearCallLog() { m_log.clear(); }
    QStringList calledMethods() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QList<CallLogEntry> m_log;
};

} // namespace rpc
