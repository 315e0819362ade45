#pragma once

#include <QString>
#include <stdexcept>

namespace ecd {

// A refused file: the line it was refused at and why, shown as "linha N: ...".
class EcdError : public std::runtime_error {
public:
    EcdError(qint64 line, const QString& reason)
        : std::runtime_error(text(line, reason).toStdString()), m_line(line), m_reason(reason)
    {
    }
    qint64 line() const { return m_line; }
    QString reason() const { return m_reason; }
    QString message() const { return text(m_line, m_reason); }

private:
    static QString text(qint64 line, const QString& reason)
    {
        return QStringLiteral("linha %1: %2").arg(line).arg(reason);
    }
    qint64 m_line;
    QString m_reason;
};

} // namespace ecd
