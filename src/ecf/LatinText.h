#pragma once

#include <QString>

namespace ecf {

// A text as a field of the file can hold it: ISO-8859-1 only, no "|" (it separates fields) and
// no line break or other control character (a record is one line). What cannot stay is
// replaced (an accented letter outside Latin-1 by its letter, typographic dashes and quotes
// by their plain forms, "|" by "/", controls by a space, anything else by "?").
// replaced receives the characters replaced, each once, in order ("—, |").
QString latinField(const QString& text, QString* replaced = nullptr);

} // namespace ecf
