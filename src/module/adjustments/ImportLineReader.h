#pragma once

#include <QString>
#include <QVariant>

// One row of the standard-table import, cut into the six stored fields.
// A null QVariant means "not stored" (an empty date stays null).
struct ImportLine {
    QString cdLancamento; // field 1
    QString dsLancamento; // field 2
    QVariant dtInicio;    // field 3 as "DD/MM/YYYY", or null
    QVariant dtFim;       // field 4 likewise
    QString dsFormula;    // field 9
    QString idTipoLanc;   // first character of field 10 (may be empty)
};

// Cuts one line of the pipe-separated table format. There is no quoting: every bar separates.
// Field lengths are counted in characters (the file has already been decoded).
class ImportLineReader {
public:
    static constexpr int kLenCodigo = 10;
    static constexpr int kLenDescricao = 300;
    static constexpr int kLenData = 10;
    static constexpr int kLenFormula = 200;
    static constexpr int kLenTipo = 1;
    static constexpr int kFieldsWanted = 10;

    // Fills out and returns the count of the cut: one for each of fields 1 to 9 still followed
    // by a bar, plus one for field 10. The line is well formed only when it is kFieldsWanted.
    static int read(const QString& line, ImportLine& out);
    static bool isWellFormed(const QString& line, ImportLine& out) { return read(line, out) == kFieldsWanted; }

    // "DDMMYYYY" -> "DD/MM/YYYY"; an empty field (blank) gives null. The digits are not checked.
    static QVariant dateText(const QString& field);
};
