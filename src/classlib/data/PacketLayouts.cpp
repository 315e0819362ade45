#include "PacketLayouts.h"

#include "Exceptions.h"

namespace layouts {

using classlib::TFieldDef;
using classlib::TFieldDefs;
using classlib::TFieldType;

namespace {
TFieldDef s(const char* name, int size)
{
    return {QString::fromLatin1(name), TFieldType::String, size};
}
TFieldDef d(const char* name)
{
    return {QString::fromLatin1(name), TFieldType::DateTime, 0};
}
TFieldDef f(const char* name)
{
    return {QString::fromLatin1(name), TFieldType::Float, 0};
}
} // namespace

const TFieldDefs& lancParteA()
{
    static const TFieldDefs defs{s("CDEMPRESA", 2),    d("DTLANCAMENT"),  s("CDLANCAMENT", 10), s("DSLANCAMENT", 1000),
                                 s("IDTIPOLANC", 1),   s("IDRELACAO", 1), s("DSHISTLANC", 200), f("VRLANCAMENT"),
                                 s("CDCONTCTBLB", 60), s("IDTRIBUTO", 1), f("NRSEQLALURA")};
    return defs;
}

const TFieldDefs& tabelas()
{
    static const TFieldDefs defs{s("CDLANCAMENT", 10), s("DSLANCAMENT", 1000), s("DTINICIO", 10), s("DTFIM", 10),
                                 s("DSFORMULA", 70),   s("IDTIPOLANC", 1),     f("LINHA")};
    return defs;
}

const TFieldDefs& tabelaImportada()
{
    static const TFieldDefs defs{s("CDLANCAMENT", 10), s("DSLANCAMENT", 1000), s("DTINICIO", 10),
                                 s("DTFIM", 10),       s("DSFORMULA", 200),    s("IDTIPOLANC", 1)};
    return defs;
}

const TFieldDefs& contasLancParteA()
{
    static const TFieldDefs defs{s("CDEMPRESA", 2),   d("DTLANCAMENT"),     s("CDLANCAMENT", 10),
                                 s("CDCONTCTBL", 60), s("NMCONTCTBL", 255), f("VRCDCONTCTBL"),
                                 s("ID", 1),          f("NRSEQLALURA"),     f("NRSEQCONTLALURA")};
    return defs;
}

const TFieldDefs& lancCont()
{
    static const TFieldDefs defs{s("CDEMPRESA", 2),    s("CDCONTCTBL", 60),    d("DTLANCCONT"),  s("NRLANCCONT", 50),
                                 s("NRSEQLANC", 5),    s("DSHISTLANC", 65535), f("VRLANCAMENT"), s("ID", 2),
                                 f("NRSEQCONTLALURA"), f("NRSEQLANCLALURA")};
    return defs;
}

const TFieldDefs& pesquisaLancCont()
{
    static const TFieldDefs defs{s("CDEMPRESA", 2),      s("NRLANCCONT", 50), s("NRSEQLANC", 5),
                                 s("DSHISTLANC", 65535), f("VRLANCAMENT"),    s("ID", 2)};
    return defs;
}

const TFieldDefs& replicacao()
{
    static const TFieldDefs defs{s("CDEMPRESA", 2), s("CDCONTCTBL", 60),    d("DTLANCCONT"),  s("NRLANCCONT", 50),
                                 s("NRSEQLANC", 5), s("DSHISTLANC", 65535), f("VRLANCAMENT"), s("ID", 2)};
    return defs;
}

const TFieldDef& field(const TFieldDefs& fields, const QString& name)
{
    for (const TFieldDef& def : fields) {
        if (def.name.compare(name, Qt::CaseInsensitive) == 0) {
            return def;
        }
    }
    throw classlib::Exception(QStringLiteral("The layout has no field %1").arg(name));
}

} // namespace layouts
