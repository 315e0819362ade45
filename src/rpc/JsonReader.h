#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace rpc {

// A strict JSON reader over one text, without a document tree: validate() checks the whole
// text once (syntax, UTF-8, nesting), then the navigation calls walk it value by value.
// Navigation assumes a validated text.
class JsonReader {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object, End };

    JsonReader(const char* data, qsizetype size) : m_begin(data), m_p(data), m_end(data + size) {}
    explicit JsonReader(const QByteArray& text) : JsonReader(text.constData(), text.size()) {}

    // A member of the outermost object: its name and where its value starts.
    struct Member {
        QByteArray name;
        qsizetype pos;
    };
    using Members = QList<Member>;

    // One value with optional whitespace around it. On failure returns false with the
    // problem and its byte offset. When the value is an object and members is given, its
    // members are listed on the way, in their order.
    bool validate(QString* error, qsizetype* offset, Members* members = nullptr) const;

    Kind peek();
    static QString kindName(Kind k);

    qsizetype pos() const { return m_p - m_begin; }
    void seek(qsizetype pos) { m_p = m_begin + pos; }

    void skipValue();
    void readNull() { m_p += 4; }
    bool readBool();
    double readNumber();
    QString readString();
    // The string's UTF-8 bytes; a view into the text when it holds no escapes, else unescaped
    // into scratch. Valid until scratch changes.
    QByteArrayView readStringUtf8(QByteArray& scratch);

    // Containers: enter, then call next...() before each element and once more after the
    // last one, which consumes the closing bracket and returns false.
    void enterArray() { ++m_p; }
    bool nextElement();
    void enterObject() { ++m_p; }
    // Reads the member's name (unescaped UTF-8 into key) and the colon.
    bool nextMember(QByteArray& key);

private:
    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r')) {
            ++m_p;
        }
    }
    const char* stringEnd(bool* escaped) const;
    void unescape(const char* from, const char* to, QByteArray& out) const;

    const char* m_begin;
    const char* m_p;
    const char* m_end;
};

} // namespace rpc
