#pragma once

#include <QSslConfiguration>
#include <QString>
#include <QTcpSocket>
#include <memory>
#include <optional>

namespace rpc {

// How a client checks the server's certificate. With a fingerprint the certificate must have
// that SHA-256 digest (any CA, even self-signed); otherwise it must chain to the CA file (or,
// without one, to the system's CAs) and name the host.
struct TlsClientSettings {
    bool enabled = false;
    QString caFile;
    QString fingerprint; // hex, colons and case ignored
};

// A connected client socket (encrypted and verified when settings.enabled); nullptr with the
// reason in *error otherwise (Portuguese), and the socket's own wording in *detail when given.
std::unique_ptr<QTcpSocket> connectedSocket(const QString& host, quint16 port, const TlsClientSettings& settings,
                                            int timeoutMs, QString* error, QString* detail = nullptr);

// The server's configuration from a PEM certificate (chain) and key; *error says what failed.
std::optional<QSslConfiguration> serverTlsConfiguration(const QString& certFile, const QString& keyFile,
                                                        QString* error);

// "AB:CD:..." of a certificate's SHA-256 digest.
QString certificateFingerprint(const QSslCertificate& certificate);

} // namespace rpc
