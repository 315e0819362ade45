/*
 * Describes the stored tables behind the record sets and builds the column and placeholder lists
 * for their SQL. Each table function hands out one shared, constant layout, built at its first
 * call.
 */
#include "Layouts.h"

#include <QStringList>

namespace server {

using classlib::TFieldDef;
using classlib::TFieldDefs;

// Tries every exact spelling before any case-blind match, so an exact name wins even when a column
// differing only in case stands earlier.
int TableLayout::columnIndex(const QString& name) const
{
    // The names as spelled first: the case-blind comparison cost ten times more per column.
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).name == name) {
            return i;
        }
    }
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

namespace layouts {

const TableLayout& adjustments()
{
    static const TableLayout t{QStringLiteral("LANCPARTEA"), QStringLiteral("NRSEQLALURA"), lancParteA(),
                               QStringLiteral("O lançamento")};
    return t;
}

const TableLayout& accountLines()
{
    static const TableLayout t{QStringLiteral("CONTASLANCPARTEA"), QStringLiteral("NRSEQCONTLALURA"),
                               contasLancParteA(), QStringLiteral("O vínculo de conta contábil")};
    return t;
}

const TableLayout& linkedEntries()
{
    static const TableLayout t{QStringLiteral("LANCCONTLALUR"), QStringLiteral("NRSEQLANCLALURA"), lancCont(),
                               QStringLiteral("O lançamento contábil vinculado")};
    return t;
}

QString columnList(const TFieldDefs& fields, const QString& prefix)
{
    // The prefix goes before each name: with "L." two fields A and B give "L.A, L.B". No fields
    // give an empty string.
    QStringList names;
    names.reserve(fields.size());
    for (const TFieldDef& def : fields) {
        names << prefix + def.name;
    }
    return names.join(QStringLiteral(", "));
}

QString placeholders(int count)
{
    // 3 gives "?, ?, ?"; 0 gives an empty string.
    return QStringList(count, QStringLiteral("?")).join(QStringLiteral(", "));
}

} // namespace layouts
} // namespace server
