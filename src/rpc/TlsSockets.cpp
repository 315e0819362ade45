/*
 * Opens the client's connections, plain or TLS, and prepares the TLS settings a server presents.
 * The client path blocks through connect and handshake and hands over a socket only once these
 * have succeeded, so a caller gets either a usable connection or a null pointer with a reason. A
 * configured fingerprint replaces the CA check and is compared both during the handshake and after
 * it. The server path loads certificate and key and proves that they belong together before it
 * builds a configuration.
 */
#include "TlsSockets.h"

#include "SocketErrorText.h"

#include <QFile>
#include <QSslKey>
#include <QSslSocket>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace rpc {

namespace {

// Keeps letters and digits and lowers their case, so "AB:CD" and "ab cd" both give "abcd", the
// form toHex() produces. A letter outside Latin-1 becomes a zero byte, which no digest contains.
QByteArray normalizedFingerprint(const QString& text)
{
    QByteArray out;
    for (QChar c : text) {
        if (c.isLetterOrNumber()) {
            out.append(char(c.toLower().toLatin1()));
        }
    }
    return out;
}

// The null test comes first because hashing no certificate would still yield a digest. A pin
// without 64 hex digits matches nothing.
bool matchesFingerprint(const QSslCertificate& certificate, const QString& pinned)
{
    return !certificate.isNull()
           && certificate.digest(QCryptographicHash::Sha256).toHex() == normalizedFingerprint(pinned);
}

// Whether the private key (PEM) is the one of the certificate: Qt takes any pair and only the
// handshakes would fail.
bool keyOfCertificate(const QSslCertificate& certificate, const QByteArray& keyPem)
{
    const QByteArray der = certificate.toDer();
    // d2i_X509 advances the pointer it is given, hence one separate from der; der must stay alive
    // while it is read.
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* x509 = d2i_X509(nullptr, &p, long(der.size()));
    // The BIO reads keyPem in place, without a copy, so the bytes must outlive it.
    BIO* bio = BIO_new_mem_buf(keyPem.constData(), int(keyPem.size()));
    EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
    const bool match = x509 && key && X509_check_private_key(x509, key) == 1;
    // The OpenSSL free functions accept null, so a failed parse above needs no branch of its own.
    EVP_PKEY_free(key);
    BIO_free(bio);
    X509_free(x509);
    return match;
}

} // namespace

// normalizedFingerprint undoes the colons and capitals, so the text shown in a mismatch message
// can serve as a pin as it stands.
QString certificateFingerprint(const QSslCertificate& certificate)
{
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

// error must not be null. detail is filled only where the socket itself failed; an unreadable CA
// file or a refused certificate leaves it untouched.
std::unique_ptr<QTcpSocket> connectedSocket(const QString& host, quint16 port, const TlsClientSettings& settings,
                                            int timeoutMs, QString* error, QString* detail)
{
    auto socketFailed = [&](const QAbstractSocket& socket) {
        *error = socketErrorText(socket.error());
        if (detail) {
            *detail = socket.errorString();
        }
    };
    if (!settings.enabled) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(host, port);
        if (!socket->waitForConnected(timeoutMs)) {
            socketFailed(*socket);
            return nullptr;
        }
        return socket;
    }
    if (!QSslSocket::supportsSsl()) {
        *error = QStringLiteral("TLS não disponível nesta instalação");
        return nullptr;
    }
    auto socket = std::make_unique<QSslSocket>();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // A fingerprint takes precedence: the CA file is then not even read. Otherwise its
    // certificates replace the system's CAs instead of adding to them.
    if (settings.fingerprint.isEmpty() && !settings.caFile.isEmpty()) {
        const QList<QSslCertificate> cas = QSslCertificate::fromPath(settings.caFile);
        if (cas.isEmpty()) {
            *error = QStringLiteral("não foi possível ler o certificado da autoridade %1").arg(settings.caFile);
            return nullptr;
        }
        config.setCaCertificates(cas);
    }
    socket->setSslConfiguration(config);
    QSslSocket* raw = socket.get();
    QString pinnedProblem;
    if (!settings.fingerprint.isEmpty()) {
        // A pinned certificate stands for itself: its chain and name do not matter, its digest does.
        QObject::connect(raw, &QSslSocket::sslErrors, raw, [raw, &settings](const QList<QSslError>&) {
            // ignoreSslErrors() has to be called while this signal is being handled. On a mismatch
            // nothing is ignored and the handshake fails.
            if (matchesFingerprint(raw->peerCertificate(), settings.fingerprint)) {
                raw->ignoreSslErrors();
            }
        });
    }
    socket->connectToHostEncrypted(host, port);
    if (!socket->waitForEncrypted(timeoutMs)) {
        const QList<QSslError> errors = socket->sslHandshakeErrors();
        // A wrong pin is reported ahead of the chain errors it leaves standing. With no peer
        // certificate at all, the handshake never got that far and the later branches explain the
        // failure.
        if (!settings.fingerprint.isEmpty() && !matchesFingerprint(socket->peerCertificate(), settings.fingerprint)
            && !socket->peerCertificate().isNull()) {
            *error = QStringLiteral("o certificado do servidor não tem a impressão digital configurada (%1)")
                         .arg(certificateFingerprint(socket->peerCertificate()));
        } else if (!errors.isEmpty()) {
            *error = QStringLiteral("certificado do servidor recusado: %1").arg(errors.first().errorString());
        } else {
            socketFailed(*socket);
        }
        socket->abort();
        return nullptr;
    }
    // A certificate that the CAs accept raises no sslErrors, so the slot above never ran. Without
    // this second comparison any such certificate would pass in spite of the pin.
    if (!settings.fingerprint.isEmpty() && !matchesFingerprint(socket->peerCertificate(), settings.fingerprint)) {
        *error = QStringLiteral("o certificado do servidor não tem a impressão digital configurada (%1)")
                     .arg(certificateFingerprint(socket->peerCertificate()));
        socket->abort();
        return nullptr;
    }
    return socket;
}

std::optional<QSslConfiguration> serverTlsConfiguration(const QString& certFile, const QString& keyFile, QString* error)
{
    if (!QSslSocket::supportsSsl()) {
        *error = QStringLiteral("TLS não disponível nesta instalação do Qt");
        return std::nullopt;
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certFile);
    if (chain.isEmpty()) {
        *error = QStringLiteral("não foi possível ler o certificado %1").arg(certFile);
        return std::nullopt;
    }
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("não foi possível ler a chave %1: %2").arg(keyFile, file.errorString());
        return std::nullopt;
    }
    const QByteArray pem = file.readAll();
    QSslKey key;
    // QSslKey must be told the algorithm beforehand, so each is tried until one parses.
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        key = QSslKey(pem, algorithm);
        if (!key.isNull()) {
            break;
        }
    }
    if (key.isNull()) {
        *error = QStringLiteral("a chave %1 não é uma chave privada PEM legível (sem senha)").arg(keyFile);
        return std::nullopt;
    }
    // The server's own certificate must be first in the file; a chain that starts with its CA is
    // refused here.
    if (!keyOfCertificate(chain.first(), pem)) {
        *error = QStringLiteral("a chave %1 não corresponde ao certificado %2").arg(keyFile, certFile);
        return std::nullopt;
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificateChain(chain);
    config.setPrivateKey(key);
    // Clients are not asked for a certificate.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    config.setProtocol(QSsl::TlsV1_2OrLater);
    return config;
}

} // namespace rpc
