/*
 * Turns one line of JSON-RPC text into the text of its answer, without a line end. answer() parses
 * the line, settles the id and turns exceptions into error answers; dispatch() checks the other
 * members, converts the arguments and calls the session; open() creates that session. Errors found
 * before the id is known carry null, later ones echo it. The session is kept between lines without
 * a lock, so calls on one connection must not overlap.
 */
#include "ServerConnection.h"

#include "JsonWriter.h"
#include "WireValue.h"

namespace rpc {

namespace {

const QByteArray kNullId = QByteArrayLiteral("null");

} // namespace

// The id goes in as it stands, so it must already be valid JSON, while the message is written as a
// JSON string. Id 7 with code -32601 and message x gives
// {"jsonrpc":"2.0","id":7,"error":{"code":-32601,"message":"x"}}.
QByteArray errorAnswer(const QByteArray& id, int code, const QString& message)
{
    QByteArray out;
    JsonWriter w(out);
    w.raw("{\"jsonrpc\":\"2.0\",\"id\":");
    w.raw(id.constData(), id.size());
    w.raw(",\"error\":{\"code\":");
    w.number(code);
    w.raw(",\"message\":");
    w.string(message);
    w.raw("}}");
    return out;
}

namespace {

QByteArray resultAnswer(const QByteArray& id, const QByteArray& result)
{
    QByteArray out;
    // The fixed text around id and result is 33 bytes, so 40 spares the buffer from growing.
    out.reserve(result.size() + id.size() + 40);
    JsonWriter w(out);
    w.raw("{\"jsonrpc\":\"2.0\",\"id\":");
    w.raw(id.constData(), id.size());
    w.raw(",\"result\":");
    w.raw(result.constData(), result.size());
    w.raw('}');
    return out;
}

QString unauthenticatedText()
{
    return QStringLiteral("Acesso negado: o servidor exige usuário e senha, informados em rpc.open.");
}

QString internalText(const char* what)
{
    return QStringLiteral("Internal error: %1").arg(QString::fromUtf8(what));
}

// An empty line counts as blank, and so does the lone carriage return left by a client that ends
// its lines with CR LF.
bool blank(const char* p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != ' ' && p[i] != '\t' && p[i] != '\r') {
            return false;
        }
    }
    return true;
}

} // namespace

// The members of a request (nullptr: absent); a repeated member keeps its last value.
struct ServerConnection::Request {
    // The default also marks a request whose id is missing or of a wrong type; answer() tests for
    // it.
    QByteArray id = kNullId; // echoed back
    // These pointers come from the member list local to answer(), so a Request is good only during
    // that call.
    const simdjson::dom::element* jsonrpc = nullptr;
    const simdjson::dom::element* method = nullptr;
    const simdjson::dom::element* params = nullptr;
};

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// The id as JSON text: a string through our writer, a number as simdjson prints it (integers
// exactly).
QByteArray idText(const element& id)
{
    if (id.type() == element_type::STRING) {
        QByteArray out;
        JsonWriter w(out);
        w.string(toQString(id.get_string().value_unsafe()));
        return out;
    }
    const std::string text = simdjson::minify(id);
    return QByteArray(text.data(), qsizetype(text.size()));
}

bool isNumber(const element& e)
{
    const element_type t = e.type();
    return t == element_type::INT64 || t == element_type::UINT64 || t == element_type::DOUBLE;
}

} // namespace

// Options and factory are kept by reference and must outlive the connection.
ServerConnection::ServerConnection(const ServerOptions& options, const OpenFactory& factory, QHostAddress peer)
    : m_options(options), m_factory(factory), m_peer(std::move(peer))
{
}

ServerConnection::~ServerConnection() = default;

QByteArray ServerConnection::answer(const QByteArray& line, ServerWorker& worker, JsonParser& json)
{
    if (blank(line.constData(), line.size())) {
        return {};
    }
    // simdjson elements are views into the parsed document, so json must not parse another line
    // until dispatch() has returned.
    element root;
    QString problem;
    if (!json.parse(line, &root, &problem)) {
        return errorAnswer(kNullId, ParseError, QStringLiteral("Parse error: %1").arg(problem));
    }
    if (root.type() != element_type::OBJECT) {
        return errorAnswer(kNullId, InvalidRequest, QStringLiteral("Invalid request: a request must be a JSON object"));
    }
    const JsonMembers members = membersOf(root);
    Request request;
    request.jsonrpc = findMember(members, "jsonrpc");
    request.method = findMember(members, "method");
    request.params = findMember(members, "params");
    if (const element* id = findMember(members, "id");
        id != nullptr && (isNumber(*id) || id->type() == element_type::STRING)) {
        request.id = idText(*id);
    }
    // A missing, null, boolean, array or object id ends here, so a JSON-RPC notification, which
    // has no id, gets an error answer too. The string id "null" passes, because idText() keeps its
    // quotes.
    if (request.id == kNullId) {
        return errorAnswer(kNullId, InvalidRequest,
                           QStringLiteral("Invalid request: \"id\" must be a number or a string"));
    }
    // RpcError is caught first because it is a std::exception as well; the handler below would
    // replace its code with InternalError.
    try {
        return dispatch(request, worker);
    } catch (const RpcError& e) {
        return errorAnswer(request.id, e.code(), e.Message());
    } catch (const std::exception& e) {
        // classlib::Exception is a std::exception; its what() is the UTF-8 message.
        return errorAnswer(request.id, InternalError, internalText(e.what()));
    } catch (...) {
        return errorAnswer(request.id, InternalError, internalText("unknown exception"));
    }
}

QByteArray ServerConnection::dispatch(const Request& request, ServerWorker& worker)
{
    // An absent member and one of another type both give an empty string and false. That is why
    // the version check can compare the text without looking at the flag.
    auto stringOf = [](const element* e, bool* isString) {
        *isString = e != nullptr && e->type() == element_type::STRING;
        return *isString ? toQString(e->get_string().value_unsafe()) : QString();
    };
    bool isString = false;
    if (stringOf(request.jsonrpc, &isString) != QLatin1String("2.0")) {
        return errorAnswer(request.id, InvalidRequest, QStringLiteral("Invalid request: \"jsonrpc\" must be \"2.0\""));
    }
    const QString method = stringOf(request.method, &isString);
    if (!isString || method.isEmpty()) {
        return errorAnswer(request.id, InvalidRequest,
                           QStringLiteral("Invalid request: \"method\" must be a non-empty string"));
    }
    if (request.params != nullptr && request.params->type() != element_type::ARRAY) {
        return errorAnswer(request.id, InvalidRequest, QStringLiteral("Invalid request: \"params\" must be an array"));
    }
    // Handled before the session check, since this is the call that creates the session.
    if (method == QLatin1String("rpc.open")) {
        return open(request, worker);
    }
    // Without a session the error depends on the module: Unauthenticated tells the client to log
    // in, while InvalidRequest only reports a wrong order of calls.
    if (!m_session) {
        if (worker.loginRequired()) {
            return errorAnswer(request.id, Unauthenticated, unauthenticatedText());
        }
        return errorAnswer(request.id, InvalidRequest,
                           QStringLiteral("Invalid request: the first call on a connection must be rpc.open"));
    }

    QVariantList args;
    if (request.params != nullptr) {
        const simdjson::dom::array items = request.params->get_array().value_unsafe();
        for (const element item : items) {
            try {
                args.append(wire::read(item));
            } catch (const RpcError& e) {
                // The failed item was not appended, so args.size() is its position counted from 0:
                // a bad third argument is reported as Argument 2.
                throw RpcError(InvalidParams,
                               QStringLiteral("Argument %1 of %2: %3").arg(args.size()).arg(method, e.Message()));
            }
        }
    }
    QList<int> byRef;
    const QVariant value = m_session->invoke(worker, method, args, byRef);

    // The method already ran: a value that cannot be encoded is the server's fault.
    try {
        // Encoded into a buffer of its own, so a failure halfway drops the partial text and the
        // error answer starts afresh.
        QByteArray result;
        JsonWriter w(result);
        if (byRef.isEmpty()) {
            wire::write(w, value);
        } else {
            // With returned value v and position 1 changed to x, the result is
            // {"$value":v,"$byref":{"1":x}}. Without changed positions the bare value is the
            // result.
            w.raw("{\"$value\":");
            wire::write(w, value);
            w.raw(",\"$byref\":{");
            QList<int> written;
            for (int pos : byRef) {
                // Positions outside args and repeated ones are skipped: with two arguments, the
                // list 1, 1, 5 writes only "1". This keeps the access in range and the keys
                // unique.
                if (pos >= 0 && pos < args.size() && !written.contains(pos)) {
                    if (!written.isEmpty()) {
                        w.raw(',');
                    }
                    written.append(pos);
                    w.string(QString::number(pos));
                    w.raw(':');
                    wire::write(w, args[pos]);
                }
            }
            w.raw("}}");
        }
        return resultAnswer(request.id, result);
    } catch (const RpcError& e) {
        return errorAnswer(request.id, InternalError, internalText(e.what()));
    }
}

QByteArray ServerConnection::open(const Request& request, ServerWorker& worker)
{
    // [module] or [module, user, password], all strings.
    QStringList texts;
    // count covers every item but texts only the strings, so a difference reveals an item of
    // another type: ["m", 5, "p"] gives 3 and 2 and is refused.
    int count = 0;
    if (request.params != nullptr) {
        const simdjson::dom::array items = request.params->get_array().value_unsafe();
        for (const element item : items) {
            ++count;
            if (item.type() == element_type::STRING) {
                texts << toQString(item.get_string().value_unsafe());
            }
        }
    }
    if ((count != 1 && count != 3) || texts.size() != count) {
        return errorAnswer(request.id, InvalidParams,
                           QStringLiteral("rpc.open takes the module name, optionally followed by user and password"));
    }
    const QString name = texts.first();
    if (name.compare(m_options.moduleName, Qt::CaseInsensitive) != 0) {
        return errorAnswer(request.id, ServerRefusal,
                           QStringLiteral("O servidor de aplicação não hospeda o módulo \"%1\"").arg(name));
    }
    // Every rpc.open is a login of its own, also on a connection already open: a refused one
    // raises and leaves the connection as it was; an accepted one replaces its session.
    OpenRequest open;
    // value() gives an empty string for a missing index, so this flag is what tells a login with
    // an empty user from a call without credentials.
    open.hasCredentials = count == 3;
    open.user = texts.value(1);
    open.password = texts.value(2);
    open.peer = m_peer;
    std::unique_ptr<ServerSession> session = m_factory(worker, open);
    if (!session) {
        return errorAnswer(request.id, InternalError, internalText("no session for this connection"));
    }
    // Any earlier session is destroyed here, on the current worker's thread. m_opened is never
    // cleared in this class, so a later refused login leaves it true.
    m_session = std::move(session);
    m_opened = true;
    return resultAnswer(request.id, QByteArrayLiteral("true"));
}

} // namespace rpc
