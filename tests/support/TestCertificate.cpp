/*
 * Runs openssl once, in the constructor, to write a key and a self-signed certificate into the
 * object's temporary folder, then reads the certificate back through Qt to work out its
 * fingerprint. The folder goes with the object, so it must outlive every user of the two files.
 */
#include "TestCertificate.h"

#include <QProcess>
#include <QSslCertificate>
#include <stdexcept>

namespace testsupport {

TestCertificate::TestCertificate()
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyFile(),
                   QStringLiteral("-out"), certFile(), QStringLiteral("-days"), QStringLiteral("2"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
    // waitForFinished also returns false when openssl could not be started, so a missing program
    // ends here too.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        throw std::runtime_error("openssl req failed: " + openssl.readAllStandardError().toStdString());
    }
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(certFile());
    if (certs.isEmpty()) {
        throw std::runtime_error("the certificate made by openssl cannot be read");
    }
    // The bytes 0xab 0xcd become "AB:CD".
    m_fingerprint = QString::fromLatin1(certs.first().digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

} // namespace testsupport
