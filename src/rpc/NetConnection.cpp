#include "NetConnection.h"

#include "JsonParser.h"
#include "JsonWriter.h"
#include "LineBuffer.h"
#include "SocketErrorText.h"
#include "WireValue.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <cmath>
#include <cstdio>
#include <optional>

namespace rpc {

namespace {

// Answers are bounded too, so a misbehaving peer cannot make the client grow without end.
constexpr qsizetype kMaxAnswerBytes = qsizetype(1) << 30;

bool traceFromEnvironment()
{
    return qEnvironmentVariable("LALUR_TRACE") == QLatin1String("1");
}

// A failure of the transport itself, as opposed to an error answer of the server: the
// user's text, and the socket's own (English) wording for the trace.
struct TransportFailure {
    QString reason;
    QString detail;
};

TransportFailure socketFailure(const QAbstractSocket& socket)
{
    return TransportFailure{socketErrorText(socket.error()), socket.errorString()};
}

using simdjson::dom::element;
using simdjson::dom::element_type;

// One answer line, parsed, with its members (nullptr: absent). Valid until the connection's
// parser reads the next answer.
struct Answer {
    QByteArray text;
    std::optional<element> result;
    std::optional<element> error;

    // The error member's code and message, as raised on the client.
    RpcError failure(int defaultCode) const
    {
        int code = defaultCode;
        QString message;
        if (error->type() == element_type::OBJECT) {
            const JsonMembers ms = membersOf(*error);
            for (const JsonMember& m : ms) {
                const element_type kind = m.value.type();
                if (m.key == "code"
                    && (kind == element_type::INT64 || kind == element_type::UINT64 || kind == element_type::DOUBLE)) {
                    const double d = m.value.get_double().value_unsafe();
                    code = (d == std::trunc(d) && std::fabs(d) < 2147483648.0) ? int(d) : defaultCode;
                } else if (m.key == "message" && kind == element_type::STRING) {
                    message = toQString(m.value.get_string().value_unsafe());
                }
            }
        }
        return RpcError(code, message);
    }
};

// A value of the answer; a missing one is refused like a malformed one.
QVariant readValue(const element* value)
{
    if (value == nullptr) {
        throw RpcError(InvalidParams, QStringLiteral("Missing value"));
    }
    return wire::read(*value);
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

// The call's value: the answer's result, or its "$value" when the answer also writes arguments
// back ("$byref": zero-based argument positions), which go into args. An error answer raises
// its error.
QVariant resultOf(const Answer& answer, QVariantList& args)
{
    if (answer.error) {
        throw answer.failure(InternalError);
    }
    // {"$value":..,"$byref":{..}} is the only result object with a "$byref" member.
    const element* refs = nullptr;
    JsonMembers resultMembers;
    if (answer.result && answer.result->type() == element_type::OBJECT) {
        resultMembers = membersOf(*answer.result);
        refs = findMember(resultMembers, "$byref");
    }
    if (refs == nullptr) {
        return readValue(answer.result ? &*answer.result : nullptr);
    }
    if (refs->type() == element_type::OBJECT) {
        for (const JsonMember& m : membersOf(*refs)) {
            bool isIndex = false;
            const int pos = toQString(m.key).toInt(&isIndex);
            if (isIndex && pos >= 0 && pos < args.size()) {
                args[pos] = wire::read(m.value);
            }
        }
    }
    return readValue(findMember(resultMembers, "$value"));
}

// The log entry of one call (and its trace line on stderr), written when the call ends,
// whether it returned or raised.
class CallRecord {
public:
    // log: nullptr when calls are not logged.
    CallRecord(QList<CallLogEntry>* log, bool trace, const QString& method, const QVariantList& args)
        : m_log(log), m_trace(trace), m_method(method), m_sent(log ? args : QVariantList())
    {
        m_timer.start();
    }
    ~CallRecord()
    {
        if (!m_log) {
            return;
        }
        const qint64 us = m_timer.nsecsElapsed() / 1000;
        m_log->append(CallLogEntry{m_method, m_sent, us, ok});
        if (m_trace) {
            trace(us);
        }
    }
    CallRecord(const CallRecord&) = delete;
    CallRecord& operator=(const CallRecord&) = delete;

    bool ok = false;

private:
    void trace(qint64 us) const
    {
        QByteArray text;
        try {
            text = encodeArguments(m_sent);
        } catch (const RpcError&) {
            text = "[?]";
        }
        if (text.size() > 300) {
            text = text.left(300) + "...";
        }
        std::fprintf(stderr, "[rpc] %s %s %lld us %s\n", m_method.toUtf8().constData(), text.constData(),
                     static_cast<long long>(us), ok ? "ok" : "error");
    }

    QList<CallLogEntry>* m_log;
    bool m_trace;
    const QString& m_method;
    QVariantList m_sent;
    QElapsedTimer m_timer;
};

} // namespace

struct TNetConnection::Impl {
    std::unique_ptr<QTcpSocket> socket;
    bool opened = false;
    qint64 nextId = 1;
    LineBuffer buffer;
    JsonParser json;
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
                throw TransportFailure{QStringLiteral("resposta longa demais"), {}};
            }
            if (deadline.hasExpired()) {
                throw TransportFailure{QStringLiteral("tempo de espera esgotado"), {}};
            }
            if (socket->bytesAvailable() == 0
                && !socket->waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)))) {
                if (socket->state() != QAbstractSocket::ConnectedState) {
                    throw socketFailure(*socket);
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
            throw TransportFailure{QStringLiteral("conexão fechada"), {}};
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
            throw socketFailure(*socket);
        }
        while (socket->bytesToWrite() > 0) {
            if (!socket->waitForBytesWritten(int(qMax<qint64>(deadline.remainingTime(), 1)))) {
                throw socketFailure(*socket);
            }
        }
        Answer answer;
        answer.text = readLine(deadline);
        element root;
        QString problem;
        if (!json.parse(answer.text, &root, &problem) || root.type() != element_type::OBJECT) {
            throw TransportFailure{QStringLiteral("resposta inválida do servidor"), {}};
        }
        const JsonMembers members = membersOf(root);
        if (const element* result = findMember(members, "result")) {
            answer.result = *result;
        }
        if (const element* error = findMember(members, "error")) {
            answer.error = *error;
        }
        // The server answers a request it could not read with a null id: still our answer.
        bool ours = false;
        if (const element* idValue = findMember(members, "id")) {
            const element_type kind = idValue->type();
            ours = ((kind == element_type::INT64 || kind == element_type::UINT64 || kind == element_type::DOUBLE)
                    && qint64(idValue->get_double().value_unsafe()) == id)
                   || (kind == element_type::NULL_VALUE && answer.error);
        }
        if (!ours) {
            throw TransportFailure{QStringLiteral("resposta fora de ordem do servidor"), {}};
        }
        return answer;
    }

    // roundTrip on an opened connection; a transport failure drops the connection, which the
    // next call opens again, and raises RpcError(TransportError).
    Answer exchange(const QString& method, const QByteArray& params, int timeoutMs)
    {
        try {
            return roundTrip(method, params, timeoutMs);
        } catch (const TransportFailure& f) {
            drop();
            if (trace && !f.detail.isEmpty()) {
                std::fprintf(stderr, "[rpc] %s: %s\n", method.toUtf8().constData(), f.detail.toUtf8().constData());
            }
            throw RpcError(TransportError,
                           QStringLiteral("Conexão com o servidor de aplicação perdida: %1").arg(f.reason));
        }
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
        throw RpcError(
            TransportError,
            QStringLiteral("Não foi possível conectar ao servidor de aplicação em %1: %2").arg(where, reason));
    };
    QString reason;
    QString detail;
    d->socket = connectedSocket(Host, Port, Tls, TimeoutMs, &reason, &detail);
    if (!d->socket) {
        if (d->trace && !detail.isEmpty()) {
            std::fprintf(stderr, "[rpc] connect %s: %s\n", where.toUtf8().constData(), detail.toUtf8().constData());
        }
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
        if (!answer.error) {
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
    const bool opened =
        answer.result && answer.result->type() == element_type::BOOL && answer.result->get_bool().value_unsafe();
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
    CallRecord record(LogCalls || d->trace ? &m_log : nullptr, d->trace, method, args);
    const QByteArray params = encodeArguments(args);
    SetConnected(true);
    const QVariant value = resultOf(d->exchange(method, params, TimeoutMs), args);
    record.ok = true;
    return value;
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
