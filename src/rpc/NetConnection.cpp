#include "NetConnection.h"

#include "ValueCodec.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <cstdio>

namespace rpc {

namespace {

// Answers are bounded too, so a misbehaving peer cannot make the client grow without end.
constexpr qsizetype kMaxAnswerBytes = qsizetype(1) << 30;

bool traceFromEnvironment()
{
    return qEnvironmentVariable("LALUR_TRACE") == QLatin1String("1");
}

// A failure of the transport itself, as opposed to an error answer of the server.
struct TransportFailure {
    QString reason;
};

} // namespace

struct TNetConnection::Impl {
    std::unique_ptr<QTcpSocket> socket;
    bool opened = false;
    qint64 nextId = 1;
    QByteArray buffer;
    bool trace = traceFromEnvironment();

    void drop()
    {
        if (socket) {
            socket->abort();
            socket.reset();
        }
        opened = false;
        buffer.clear();
    }

    QByteArray readLine(QDeadlineTimer deadline)
    {
        for (;;) {
            const qsizetype nl = buffer.indexOf('\n');
            if (nl >= 0) {
                QByteArray line = buffer.left(nl);
                buffer.remove(0, nl + 1);
                return line;
            }
            if (buffer.size() > kMaxAnswerBytes) {
                throw TransportFailure{QStringLiteral("resposta longa demais")};
            }
            if (deadline.hasExpired()) {
                throw TransportFailure{QStringLiteral("tempo de espera esgotado")};
            }
            if (!socket->waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)))) {
                if (socket->state() != QAbstractSocket::ConnectedState) {
                    throw TransportFailure{socket->errorString()};
                }
                continue;
            }
            buffer += socket->readAll();
        }
    }

    // Sends one request and returns its answer object; TransportFailure on any socket fault.
    QJsonObject roundTrip(const QString& method, const QJsonArray& params, int timeoutMs)
    {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
            throw TransportFailure{QStringLiteral("conexão fechada")};
        }
        const qint64 id = nextId++;
        const QJsonObject request{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                                  {QStringLiteral("id"), id},
                                  {QStringLiteral("method"), method},
                                  {QStringLiteral("params"), params}};
        QByteArray bytes = QJsonDocument(request).toJson(QJsonDocument::Compact);
        bytes.append('\n');
        QDeadlineTimer deadline(timeoutMs);
        if (socket->write(bytes) != bytes.size()) {
            throw TransportFailure{socket->errorString()};
        }
        while (socket->bytesToWrite() > 0) {
            if (!socket->waitForBytesWritten(int(qMax<qint64>(deadline.remainingTime(), 1)))) {
                throw TransportFailure{socket->errorString()};
            }
        }
        const QByteArray line = readLine(deadline);
        QJsonParseError perr;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &perr);
        if (perr.error != QJsonParseError::NoError || !doc.isObject()) {
            throw TransportFailure{QStringLiteral("resposta inválida do servidor")};
        }
        const QJsonObject answer = doc.object();
        const QJsonValue answerId = answer.value(QStringLiteral("id"));
        // The server answers a request it could not read with a null id: still our answer.
        if (!(answerId.isDouble() && qint64(answerId.toDouble()) == id) && !(answerId.isNull() && answer.contains(QStringLiteral("error")))) {
            throw TransportFailure{QStringLiteral("resposta fora de ordem do servidor")};
        }
        return answer;
    }
};

TNetConnection::TNetConnection(QObject* parent, const QString& name) : QObject(parent), d(std::make_unique<Impl>())
{
    if (!name.isEmpty()) {
        setObjectName(name);
    }
    LogCalls = d->trace;
}

TNetConnection::~TNetConnection() = default;

bool TNetConnection::Connected() const
{
    return d->opened && d->socket && d->socket->state() == QAbstractSocket::ConnectedState;
}

void TNetConnection::SetConnected(bool on)
{
    if (!on) {
        d->drop();
        return;
    }
    if (Connected()) {
        return;
    }
    d->drop();
    if (BeforeConnect) {
        BeforeConnect(this);
    }
    const QString where = QStringLiteral("%1:%2").arg(Host).arg(Port);
    auto fail = [&](const QString& reason) {
        d->drop();
        throw RpcError(TransportError,
                       QStringLiteral("Não foi possível conectar ao servidor de aplicação em %1: %2").arg(where, reason));
    };
    d->socket = std::make_unique<QTcpSocket>();
    d->socket->connectToHost(Host, Port);
    if (!d->socket->waitForConnected(TimeoutMs)) {
        fail(d->socket->errorString());
    }
    d->socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QJsonObject answer;
    try {
        answer = d->roundTrip(QStringLiteral("rpc.open"), QJsonArray{ServerName}, TimeoutMs);
    } catch (const TransportFailure& f) {
        fail(f.reason);
    }
    if (answer.contains(QStringLiteral("error"))) {
        const QJsonObject e = answer.value(QStringLiteral("error")).toObject();
        d->drop();
        throw RpcError(e.value(QStringLiteral("code")).toInt(ServerRefusal), e.value(QStringLiteral("message")).toString());
    }
    if (answer.value(QStringLiteral("result")) != QJsonValue(true)) {
        fail(QStringLiteral("resposta inesperada a rpc.open"));
    }
    d->opened = true;
}

QVariant TNetConnection::call(const QString& method, std::initializer_list<QVariant> args)
{
    QVariantList list(args);
    return call(method, list);
}

QVariant TNetConnection::call(const QString& method, QVariantList& args)
{
    const bool logging = LogCalls || d->trace;
    QElapsedTimer timer;
    timer.start();
    const QVariantList sent = args;
    bool ok = false;
    auto record = [&] {
        if (!logging) {
            return;
        }
        const qint64 us = timer.nsecsElapsed() / 1000;
        m_log.append(CallLogEntry{method, sent, us, ok});
        if (d->trace) {
            QByteArray text;
            try {
                QJsonArray a;
                for (const auto& v : sent) {
                    a.append(encodeValue(v));
                }
                text = QJsonDocument(a).toJson(QJsonDocument::Compact);
            } catch (const RpcError&) {
                text = "[?]";
            }
            if (text.size() > 300) {
                text = text.left(300) + "...";
            }
            std::fprintf(stderr, "[rpc] %s %s %lld us %s\n", method.toUtf8().constData(), text.constData(),
                         static_cast<long long>(us), ok ? "ok" : "error");
        }
    };

    try {
        QJsonArray params;
        for (const auto& v : args) {
            params.append(encodeValue(v));
        }
        SetConnected(true);
        QJsonObject answer;
        try {
            answer = d->roundTrip(method, params, TimeoutMs);
        } catch (const TransportFailure& f) {
            d->drop();
            throw RpcError(TransportError, QStringLiteral("Conexão com o servidor de aplicação perdida: %1").arg(f.reason));
        }
        if (answer.contains(QStringLiteral("error"))) {
            const QJsonObject e = answer.value(QStringLiteral("error")).toObject();
            throw RpcError(e.value(QStringLiteral("code")).toInt(InternalError), e.value(QStringLiteral("message")).toString());
        }
        const QJsonValue result = answer.value(QStringLiteral("result"));
        QVariant value;
        if (result.isObject() && result.toObject().contains(QStringLiteral("$byref"))) {
            const QJsonObject o = result.toObject();
            const QJsonObject refs = o.value(QStringLiteral("$byref")).toObject();
            for (auto it = refs.begin(); it != refs.end(); ++it) {
                bool isIndex = false;
                const int pos = it.key().toInt(&isIndex);
                if (isIndex && pos >= 0 && pos < args.size()) {
                    args[pos] = decodeValue(it.value());
                }
            }
            value = decodeValue(o.value(QStringLiteral("$value")));
        } else {
            value = decodeValue(result);
        }
        ok = true;
        record();
        return value;
    } catch (...) {
        record();
        throw;
    }
}

QStringList TNetConnection::calledMethods() const
{
    QStringList out;
    out.reserve(m_log.size());
    for (const auto& e : m_log) {
        out.append(e.method);
    }
    return out;
}

} // namespace rpc
