#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A self-signed certificate for 127.0.0.1 and localhost, made with the openssl command in a
// temporary folder (it is its own CA). Raises std::runtime_error when openssl fails.
class TestCertificate {
public:
    TestCertificate();
    QString certFile() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    QString keyFile() const { return m_dir.filePath(QStringLiteral("key.pem")); }
    QString fingerprint() const { return m_fingerprint; } // "AB:CD:..." SHA-256

private:
    QTemporaryDir m_dir;
    QString m_fingerprint;
};

} // namespace testsupport
