#include "ServerConnection.h"

#include "ValueCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>

namespace rpc {

namespace {

// How often a connection waiting for input looks at the server's stop flag.
constexpr int kPollMs = 100;

QJsonObject errorAnswer(const QJsonValue& id, int code, const QString& message)
{
    return {{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
            {QStringLiteral("id"), id},
            {QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}}};
}

QJsonObject resultAnswer(const QJsonValue& id, const QJsonValue& result)
{
    return {{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), id}, {QStringLiteral("result"), result}};
}

QString internalText(const char* what)
{
    return QStringLiteral("Internal error: %1").arg(QString::fromUtf8(what));
}

} // namespace

ServerConnection::ServerConnection(qintptr socketDescriptor, const ServerOptions& options,
                                   const RpcServer::SessionFactory& factory, const std::atomic<bool>& stopping)
    : m_descriptor(socketDescriptor), m_options(options), m_factory(factory), m_stopping(stopping)
{
}

ServerConnection::~ServerConnection() = default;

void ServerConnection::run()
{
    QTcpSocket socket;
    if (!socket.setSocketDescriptor(m_descriptor)) {
        return;
    }
    // One small answer per request: waiting to coalesce only adds latency.
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QByteArray buffer;
    qsizetype scanned = 0; // bytes of buffer already known to hold no newline
    while (!m_stopping.load()) {
        if (!socket.waitForReadyRead(kPollMs)) {
            if (socket.state() != QAbstractSocket::ConnectedState) {
                break;
            }
            continue;
        }
        buffer += socket.readAll();
        bool alive = true;
        qsizetype nl;
        while (alive && (nl = buffer.indexOf('\n', scanned)) >= 0) {
            if (nl > m_options.maxMessageBytes) {
                refuseOversized(socket);
                alive = false;
                break;
            }
            const QByteArray line = buffer.left(nl);
            buffer.remove(0, nl + 1);
            scanned = 0;
            if (line.trimmed().isEmpty()) {
                continue;
            }
            alive = send(socket, answer(line));
        }
        if (alive && buffer.size() > m_options.maxMessageBytes) {
            refuseOversized(socket);
            alive = false;
        }
        if (!alive) {
            break;
        }
        scanned = buffer.size();
    }
    socket.abort();
    m_session.reset();
}

void ServerConnection::refuseOversized(QTcpSocket& socket)
{
    send(socket, errorAnswer(QJsonValue::Null, InvalidRequest,
                             QStringLiteral("Invalid request: message longer than %1 bytes; closing the connection")
                                 .arg(m_options.maxMessageBytes)));
}

bool ServerConnection::send(QTcpSocket& socket, const QJsonObject& message)
{
    QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
    bytes.append('\n');
    if (socket.write(bytes) != bytes.size()) {
        return false;
    }
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(30000)) {
            return false;
        }
    }
    return true;
}

QJsonObject ServerConnection::answer(const QByteArray& line)
{
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &perr);
    if (perr.error != QJsonParseError::NoError) {
        return errorAnswer(QJsonValue::Null, ParseError, QStringLiteral("Parse error: %1 at offset %2").arg(perr.errorString()).arg(perr.offset));
    }
    if (!doc.isObject()) {
        return errorAnswer(QJsonValue::Null, InvalidRequest, QStringLiteral("Invalid request: a request must be a JSON object"));
    }
    const QJsonObject request = doc.object();
    const QJsonValue id = request.value(QStringLiteral("id"));
    if (!id.isDouble() && !id.isString()) {
        return errorAnswer(QJsonValue::Null, InvalidRequest, QStringLiteral("Invalid request: \"id\" must be a number or a string"));
    }
    try {
        return dispatch(request, id);
    } catch (const RpcError& e) {
        return errorAnswer(id, e.code(), e.Message());
    } catch (const std::exception& e) {
        // classlib::Exception is a std::exception; its what() is the UTF-8 message.
        return errorAnswer(id, InternalError, internalText(e.what()));
    } catch (...) {
        return errorAnswer(id, InternalError, internalText("unknown exception"));
    }
}

QJsonObject ServerConnection::dispatch(const QJsonObject& request, const QJsonValue& id)
{
    if (request.value(QStringLiteral("jsonrpc")).toString() != QLatin1String("2.0")) {
        return errorAnswer(id, InvalidRequest, QStringLiteral("Invalid request: \"jsonrpc\" must be \"2.0\""));
    }
    const QJsonValue methodValue = request.value(QStringLiteral("method"));
    if (!methodValue.isString() || methodValue.toString().isEmpty()) {
        return errorAnswer(id, InvalidRequest, QStringLiteral("Invalid request: \"method\" must be a non-empty string"));
    }
    const QJsonValue paramsValue = request.value(QStringLiteral("params"));
    if (!paramsValue.isUndefined() && !paramsValue.isArray()) {
        return errorAnswer(id, InvalidRequest, QStringLiteral("Invalid request: \"params\" must be an array"));
    }
    const QString method = methodValue.toString();
    const QJsonArray params = paramsValue.toArray();
    if (method == QLatin1String("rpc.open")) {
        return open(params, id);
    }
    if (!m_session) {
        return errorAnswer(id, InvalidRequest, QStringLiteral("Invalid request: the first call on a connection must be rpc.open"));
    }

    QVariantList args;
    args.reserve(params.size());
    for (int i = 0; i < params.size(); ++i) {
        try {
            args.append(decodeValue(params[i]));
        } catch (const RpcError& e) {
            throw RpcError(InvalidParams, QStringLiteral("Argument %1 of %2: %3").arg(i).arg(method, e.Message()));
        }
    }
    QList<int> byRef;
    const QVariant value = m_session->invoke(method, args, byRef);

    // The method already ran: a value that cannot be encoded is the server's fault.
    try {
        if (byRef.isEmpty()) {
            return resultAnswer(id, encodeValue(value));
        }
        QJsonObject refs;
        for (int pos : byRef) {
            if (pos >= 0 && pos < args.size()) {
                refs.insert(QString::number(pos), encodeValue(args[pos]));
            }
        }
        return resultAnswer(id, QJsonObject{{QStringLiteral("$value"), encodeValue(value)}, {QStringLiteral("$byref"), refs}});
    } catch (const RpcError& e) {
        return errorAnswer(id, InternalError, internalText(e.what()));
    }
}

QJsonObject ServerConnection::open(const QJsonArray& params, const QJsonValue& id)
{
    if (params.size() != 1 || !params[0].isString()) {
        return errorAnswer(id, InvalidParams, QStringLiteral("rpc.open takes one argument: the module name"));
    }
    const QString name = params[0].toString();
    if (name.compare(m_options.moduleName, Qt::CaseInsensitive) != 0) {
        return errorAnswer(id, ServerRefusal,
                           QStringLiteral("O servidor de aplicação não hospeda o módulo \"%1\"").arg(name));
    }
    if (!m_session) {
        m_session = m_factory();
        if (!m_session) {
            return errorAnswer(id, InternalError, internalText("no session for this connection"));
        }
    }
    return resultAnswer(id, true);
}

} // namespace rpc
