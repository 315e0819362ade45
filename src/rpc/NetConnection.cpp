#include "NetConnection.h"

#include "JsonReader.h"
#include "JsonWriter.h"
#include "LineBuffer.h"
#include "WireValue.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <cmath>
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

// One answer line with where its members are (-1: absent).
struct Answer {
    QByteArray text;
    qsizetype result = -1;
    qsizetype error = -1;

    // The error member's code and message, as raised on the client.
    RpcError failure(int defaultCode) const
    {
        JsonReader in(text);
        in.seek(error);
        int code = defaultCode;
        QString message;
        if (in.peek() == JsonReader::Kind::Object) {
            QByteArray key;
            in.enterObject();
            while (in.nextMember(key)) {
                const JsonReader::Kind kind = in.peek();
                if (key == "code" && kind == JsonReader::Kind::Number) {
                    const double d = in.readNumber();
                    code = (d == std::trunc(d) && std::fabs(d) < 2147483648.0) ? int(d) : defaultCode;
                } else if (key == "message" && kind == JsonReader::Kind::String) {
                    message = in.readString();
                } else {
                    in.skipValue();
                }
            }
        }
        return RpcError(code, message);
    }
};

// The value at pos of the answer; a missing one is refused like a malformed one.
QVariant readValueAt(JsonReader& in, qsizetype pos)
{
    if (pos < 0) {
        throw RpcError(InvalidParams, QStringLiteral("Missing value"));
    }
    in.seek(pos);
    return wire::read(in);
}

// The JSON text of an argument array.
QByteArray encodeArguments(const QVariantList& args)
{
    QByteArray out("[");
    JsonWriter w(out);
    bool first = true;
    for (const auto& v : args) {
        if (!first) {
            w.raw(',');
        }
        first = false;
        wire::write(w, v);
    }
    w.raw(']');
    return out;
}

} // namespace

struct TNetConnection::Impl {
    std::unique_ptr<QTcpSocket> socket;
    bool opened = false;
    qint64 nextId = 1;
    LineBuffer buffer;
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
            const qsizetype nl = buffer.nextNewline();
            if (nl >= 0) {
                return buffer.take(nl);
            }
            if (buffer.size() > kMaxAnswerBytes) {
                throw TransportFailure{QStringLiteral("resposta longa demais")};
            }
            if (deadline.hasExpired()) {
                throw TransportFailure{QStringLiteral("tempo de espera esgotado")};
            }
            if (socket->bytesAvailable() == 0
                && !socket->waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)))) {
                if (socket->state() != QAbstractSocket::ConnectedState) {
                    throw TransportFailure{socket->errorString()};
                }
                continue;
            }
            buffer.append(socket->readAll());
        }
    }

    // Sends one request (params: the JSON text of the argument array) and returns its answer;
    // TransportFailure on any socket fault or an answer that is not one.
    Answer roundTrip(const QString& method, const QByteArray& params, int timeoutMs)
    {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
            throw TransportFailure{QStringLiteral("conexão fechada")};
        }
        const qint64 id = nextId++;
        QByteArray bytes;
        bytes.reserve(params.size() + method.size() + 64);
        JsonWriter w(bytes);
        w.raw("{\"jsonrpc\":\"2.0\",\"id\":");
        w.number(double(id));
        w.raw(",\"method\":");
        w.string(method);
        w.raw(",\"params\":");
        w.raw(params.constData(), params.size());
        w.raw("}\n");
        QDeadlineTimer deadline(timeoutMs);
        if (socket->write(bytes) != bytes.size()) {
            throw TransportFailure{socket->errorString()};
        }
        while (socket->bytesToWrite() > 0) {
            if (!socket->waitForBytesWritten(int(qMax<qint64>(deadline.remainingTime(), 1)))) {
                throw TransportFailure{socket->errorString()};
            }
        }
        Answer answer;
        answer.text = readLine(deadline);
        JsonReader in(answer.text);
        QString problem;
        qsizetype offset = 0;
        JsonReader::Members members;
        if (!in.validate(&problem, &offset, &members) || in.peek() != JsonReader::Kind::Object) {
            throw TransportFailure{QStringLiteral("resposta inválida do servidor")};
        }
        qsizetype idPos = -1;
        for (const auto& m : members) {
            if (m.name == "id") {
                idPos = m.pos;
            } else if (m.name == "result") {
                answer.result = m.pos;
            } else if (m.name == "error") {
                answer.error = m.pos;
            }
        }
        // The server answers a request it could not read with a null id: still our answer.
        bool ours = false;
        if (idPos >= 0) {
            in.seek(idPos);
            const JsonReader::Kind kind = in.peek();
            ours = (kind == JsonReader::Kind::Number && qint64(in.readNumber()) == id) ||
                   (kind == JsonReader::Kind::Null && answer.error >= 0);
        }
        if (!ours) {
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
    QString reason;
    d->socket = connectedSocket(Host, Port, Tls, TimeoutMs, &reason);
    if (!d->socket) {
        fail(reason);
    }
    d->socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    Answer answer;
    for (;;) {
        try {
            QByteArray params("[");
            JsonWriter w(params);
            w.string(ServerName);
            if (!User.isEmpty()) {
                w.raw(',');
                w.string(User);
                w.raw(',');
                w.string(Password);
            }
            w.raw(']');
            answer = d->roundTrip(QStringLiteral("rpc.open"), params, TimeoutMs);
        } catch (const TransportFailure& f) {
            fail(f.reason);
        }
        if (answer.error < 0) {
            break;
        }
        const RpcError e = answer.failure(ServerRefusal);
        // The connection stays unopened after a refused login: ask and try again on it.
        if (e.code() == Unauthenticated && OnLogin && OnLogin(User, Password, e.Message())) {
            continue;
        }
        d->drop();
        throw e;
    }
    bool opened = false;
    if (answer.result >= 0) {
        JsonReader in(answer.text);
        in.seek(answer.result);
        opened = in.peek() == JsonReader::Kind::Bool && in.readBool();
    }
    if (!opened) {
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
                text = encodeArguments(sent);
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
        const QByteArray params = encodeArguments(args);
        SetConnected(true);
        Answer answer;
        try {
            answer = d->roundTrip(method, params, TimeoutMs);
        } catch (const TransportFailure& f) {
            d->drop();
            throw RpcError(TransportError, QStringLiteral("Conexão com o servidor de aplicação perdida: %1").arg(f.reason));
        }
        if (answer.error >= 0) {
            throw answer.failure(InternalError);
        }
        JsonReader in(answer.text);
        QVariant value;
        // {"$value":..,"$byref":{..}} is the only result object with a "$byref" member.
        qsizetype valuePos = -1;
        qsizetype refsPos = -1;
        if (answer.result >= 0) {
            in.seek(answer.result);
            if (in.peek() == JsonReader::Kind::Object) {
                QByteArray key;
                in.enterObject();
                while (in.nextMember(key)) {
                    in.peek();
                    if (key == "$value") {
                        valuePos = in.pos();
                    } else if (key == "$byref") {
                        refsPos = in.pos();
                    }
                    in.skipValue();
                }
            }
        }
        if (refsPos >= 0) {
            in.seek(refsPos);
            if (in.peek() == JsonReader::Kind::Object) {
                QByteArray key;
                in.enterObject();
                while (in.nextMember(key)) {
                    bool isIndex = false;
                    const int pos = QString::fromUtf8(key).toInt(&isIndex);
                    if (isIndex && pos >= 0 && pos < args.size()) {
                        args[pos] = wire::read(in);
                    } else {
                        in.skipValue();
                    }
                }
            }
            value = readValueAt(in, valuePos);
        } else {
            value = readValueAt(in, answer.result);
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
