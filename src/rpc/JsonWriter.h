#pragma once

#include <QByteArray>
#include <QString>

namespace rpc {

// Compact JSON written straight into a byte array, without a document tree in between.
// Strings come out as UTF-8 with quotes, backslashes and control characters escaped, so the
// text never holds a raw newline; numbers in their shortest round-trip spelling.
class JsonWriter {
public:
    explicit JsonWriter(QByteArray& out) : m_out(out) {}

    void raw(char c) { m_out.append(c); }
    void raw(const char* text, qsizetype n) { m_out.append(text, n); }
    template <qsizetype N>
    void raw(const char (&text)[N])
    {
        m_out.append(text, N - 1);
    }

    void null() { raw("null"); }
    void boolean(bool b) { b ? raw("true") : raw("false"); }
    // The caller makes sure the number is finite.
    void number(double d); // negative zero as "-0.0", so readers that take "-0" as an integer keep its sign
    // False when the text held a lone UTF-16 surrogate, written as U+FFFD.
    bool string(const QString& s);
    bool string(const char16_t* s, qsizetype n);

    QByteArray& bytes() { return m_out; }

private:
    QByteArray& m_out;
};

} // namespace rpc
