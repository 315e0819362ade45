#include "Layouts.h"

#include <QStringList>

namespace server {

using classlib::TFieldDef;
using classlib::TFieldDefs;
using classlib::TFieldType;

int TableLayout::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

namespace layouts {
namespace {
TFieldDef s(const char* name, int size) { return {QString::fromLatin1(name), TFieldType::String, size}; }
TFieldDef d(const char* name) { return {QString::fromLatin1(name), TFieldType::DateTime, 0}; }
TFieldDef f(const char* name) { return {QString::fromLatin1(name), TFieldType::Float, 0}; }
} // namespace

const TFieldDefs& lancParteA()
{
    static const TFieldDefs defs{s("CDEMPRESA", 2), d("DTLANCAMENT"), s("CDLANCAMENT", 10),
                                 s("DSLANCAMENT", 1000), s("IDTIPOLANC", 1), s("IDRELACAO", 1),
                                 s("DSHISTLANC", 200), f("VRLANCAMENT"), s("CDCONTCTBLB", 20),
                                 s("IDTRIBUTO", 1), f("NRSEQLALURA")};
    return defs;
}

const TFieldDefs& tabelas()
{
    static const TFieldDefs defs{s("CDLANCAMENT", 10), s("DSLANCAMENT", 1000), s("DTINICIO", 10),
                                 s("DTFIM", 10), s("DSFORMULA", 70), s("IDTIPOLANC", 1), f("LINHA")};
    return defs;
}

const TFieldDefs& tabelaImportada()
{
    static const TFieldDefs defs{s("CDLANCAMENT", 10), s("DSLANCAMENT", 1000), s("DTINICIO", 10),
                                 s("DTFIM", 10), s("DSFORMULA", 200), s("IDTIPOLANC", 1)};
    return defs;
}

const TFieldDefs& contasLancParteA()
{
    static const TFieldDefs defs{s("CDEMPRESA", 2), d("DTLANCAMENT"), s("CDLANCAMENT", 10),
                                 s("CDCONTCTBL", 20), s("NMCONTCTBL", 40), f("VRCDCONTCTBL"),
                                 s("ID", 1), f("NRSEQLALURA"), f("NRSEQCONTLALURA")};
    return defs;
}

const TFieldDefs& lancCont()
{
    static const TFieldDefs defs{s("CDEMPRESA", 2), s("CDCONTCTBL", 20), d("DTLANCCONT"),
                                 s("NRLANCCONT", 12), s("NRSEQLANC", 5), s("DSHISTLANC", 600),
                                 f("VRLANCAMENT"), s("ID", 2), f("NRSEQCONTLALURA"),
                                 f("NRSEQLANCLALURA")};
    return defs;
}

const TFieldDefs& pesquisaLancCont()
{
    static const TFieldDefs defs{s("CDEMPRESA", 2), s("NRLANCCONT", 12), s("NRSEQLANC", 5),
                                 s("DSHISTLANC", 600), f("VRLANCAMENT"), s("ID", 2)};
    return defs;
}

const TFieldDefs& replicacao()
{
    static const TFieldDefs defs{s("CDEMPRESA", 2), s("CDCONTCTBL", 20), d("DTLANCCONT"),
                                 s("NRLANCCONT", 12), s("NRSEQLANC", 5), s("DSHISTLANC", 600),
                                 f("VRLANCAMENT"), s("ID", 2)};
    return defs;
}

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
    QStringList names;
    names.reserve(fields.size());
    for (const TFieldDef& def : fields) {
        names << prefix + def.name;
    }
    return names.join(QStringLiteral(", "));
}

} // namespace layouts
} // namespace server
