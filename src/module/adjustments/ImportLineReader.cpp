/*
 * Cuts one table line at its bars and trims the texts to their stored lengths. read() fills an
 * ImportLine through cut() and dateText(), and its count tells the caller whether the line was
 * complete.
 */
#include "ImportLineReader.h"

#include "Routines.h"

namespace {

// Cuts to at most len UTF-16 units without splitting a surrogate pair.
QString cut(QStringView s, int len)
{
    if (s.size() <= len) {
        return s.toString();
    }
    qsizetype n = len;
    if (n > 0 && s.at(n - 1).isHighSurrogate()) {
        --n;
    }
    return s.left(n).toString();
}

} // namespace

QVariant ImportLineReader::dateText(const QString& field)
{
    if (EmptyString(field)) {
        return QVariant();
    }
    // "31122023" becomes "31/12/2023". A short field still gets both bars: "0101" gives "01/01/".
    const QString text = field.mid(0, 2) + QLatin1Char('/') + field.mid(2, 2) + QLatin1Char('/') + field.mid(4, 4);
    return cut(text, kLenData);
}

int ImportLineReader::read(const QString& line, ImportLine& out)
{
    QStringView rest(line);
    QStringView fields[10];
    int count = 0;
    for (int i = 0; i < 9; ++i) {
        const qsizetype bar = rest.indexOf(QLatin1Char('|'));
        if (bar >= 0) {
            fields[i] = rest.left(bar);
            rest = rest.mid(bar + 1);
            ++count;
        } else {
            fields[i] = rest;
            rest = QStringView();
        }
    }
    // The kind is a single letter; anything after it, bars included, is ignored.
    fields[9] = rest.left(1);
    // Counted even when field 10 is empty, so nine bars are enough to reach 10, while "A|B" gives
    // 1 + 1 = 2.
    ++count;

    out.cdLancamento = cut(fields[0], kLenCodigo);
    out.dsLancamento = cut(fields[1], kLenDescricao);
    out.dtInicio = dateText(fields[2].toString());
    out.dtFim = dateText(fields[3].toString());
    out.dsFormula = cut(fields[8], kLenFormula);
    out.idTipoLanc = cut(fields[9], kLenTipo);
    return count;
}
