#pragma once

#include <QString>
#include <exception>
#include <string>

namespace classlib {

// Base of every error the class library and the screens raise. The text is what the
// application's handler shows in its error box.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// The silent abort: cancels the operation in progress; the handler shows nothing.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

// Raised by the record set for operations that are not allowed in its state.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// Raises the silent abort.
[[noreturn]] inline void Abort()
{
    throw EAbort();
}

} // namespace classlib
