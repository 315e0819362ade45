/*
 * Maps a Qt socket error to a short Portuguese phrase that starts in lower case and has no full
 * stop, a form that new entries should keep.
 */
#include "SocketErrorText.h"

namespace rpc {

QString socketErrorText(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("o servidor recusou a conexão");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("o servidor encerrou a conexão");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("servidor não encontrado");
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("acesso à rede negado");
    case QAbstractSocket::SocketResourceError:
        return QStringLiteral("recursos de rede esgotados");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("tempo de espera esgotado");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("falha na rede");
    // The three TLS causes share one text, so it does not tell a failed handshake from invalid
    // local certificate or key data.
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QStringLiteral("falha na conexão segura");
    // Listed apart from the direct failures, so a refusal by the proxy is not reported as one by
    // the server.
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QStringLiteral("falha no proxy de rede");
    // Values without a case of their own, such as UnknownSocketError, end here, so the text is
    // never empty.
    default:
        return QStringLiteral("falha de comunicação");
    }
}

} // namespace rpc
