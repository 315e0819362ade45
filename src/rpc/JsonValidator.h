#pragma once

#include "JsonReader.h"

namespace rpc {

// The syntax check behind JsonReader::validate: one value, strict RFC 8259 (no leading
// zeros, no bare control characters, well-formed UTF-8, finite numbers), nesting bounded.
class JsonValidator {
public:
    JsonValidator(const char* begin, const char* end, JsonReader::Members* members)
        : m_begin(begin), m_end(end), m_members(members)
    {
    }

    bool check(QString* error, qsizetype* offset) const;

private:
    const char* m_begin;
    const char* m_end;
    JsonReader::Members* m_members;
};

} // namespace rpc
