/*
 * Holds the field lists of the packets as constants and looks up a field in them by name. The
 * helpers s, d and f build one text, date or number definition each, and every layout function
 * returns a reference to its own static list. A list is built on the first call and then shared by
 * all callers, so a change to a name, type or width reaches everything that uses that layout.
 */
#include "PacketLayouts.h"

#include "Exceptions.h"

namespace layouts {

using classlib::TFieldDef;
using classlib::TFieldDefs;
using classlib::TFieldType;

namespace {
// The size is the greatest number of characters; toKind cuts longer text to it without an error.
TFieldDef s(const char* name, int size)
{
    return {QString::fromLatin1(name), TFieldType::String, size};
}
TFieldDef d(const char* name)
{
    return {QString::fromLatin1(name), TFieldType::DateTime, 0};
}
// TFieldType has no integer kind, so sequence numbers such as NRSEQLALURA and the LINHA field are
// Float too. A double holds whole numbers exactly up to 2^53.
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

// DTINICIO and DTFIM are text of 10 characters here, the width of dd/MM/yyyy, and not day counts;
// code that compares them as dates has to parse them first.
const TFieldDefs& tabelas()
{
    static const TFieldDefs defs{s("CDLANCAMENT", 10), s("DSLANCAMENT", 1000), s("DTINICIO", 10), s("DTFIM", 10),
                                 s("DSFORMULA", 70),   s("IDTIPOLANC", 1),     f("LINHA")};
    return defs;
}

// Differs from tabelas in having no LINHA and in a DSFORMULA of 200 characters instead of 70, so a
// long formula that fits here can be cut when converted to that layout.
const TFieldDefs& tabelaImportada()
{
    static const TFieldDefs defs{s("CDLANCAMENT", 10), s("DSLANCAMENT", 1000), s("DTINICIO", 10),
                                 s("DTFIM", 10),       s("DSFORMULA", 200),    s("IDTIPOLANC", 1)};
    return defs;
}

// ID is one character wide here but two in lancCont, pesquisaLancCont and replicacao.
const TFieldDefs& contasLancParteA()
{
    static const TFieldDefs defs{s("CDEMPRESA", 2),   d("DTLANCAMENT"),     s("CDLANCAMENT", 10),
                                 s("CDCONTCTBL", 60), s("NMCONTCTBL", 255), f("VRCDCONTCTBL"),
                                 s("ID", 1),          f("NRSEQLALURA"),     f("NRSEQCONTLALURA")};
    return defs;
}

// The eight fields from VRSALDOINI to IDDCSALDOFIM stand in controleParteB too, with the same
// order, types and widths. Each VR amount is followed by a one-character IDDC field.
const TFieldDefs& contasParteB()
{
    static const TFieldDefs defs{s("CDCONTCTBLB", 60), s("IDTRIBUTO", 1), s("DSCONTA", 200),    d("DTCRIACAO"),
                                 s("CDPADRAORFB", 6),  d("DTLIMITE"),     s("NRCNPJ", 14),      f("VRSALDOINI"),
                                 s("IDDCSALDOINI", 1), f("VRPARTEA"),     s("IDDCPARTEA", 1),   f("VRPARTEB"),
                                 s("IDDCPARTEB", 1),   f("VRSALDOFIM"),   s("IDDCSALDOFIM", 1), s("IDCADASTRO", 1)};
    return defs;
}

// CDCONTCTBLB and CDCONTCTBLBCTP have the same width, so either can hold any account code the
// other can.
const TFieldDefs& lancParteB()
{
    static const TFieldDefs defs{f("NRSEQLANCPARTEB"), s("CDEMPRESA", 2),       d("DTLANCAMENT"),
                                 s("CDCONTCTBLB", 60), s("IDTRIBUTO", 1),       f("VRLANCAMENT"),
                                 s("IDINDICADOR", 2),  s("CDCONTCTBLBCTP", 60), s("DSHISTORICO", 500),
                                 s("IDREALIZACAO", 1)};
    return defs;
}

// The first seven fields have the types and widths they have in lancParteA; VRMOVIMENTO and
// IDDCMOVIMENTO exist only in this layout.
const TFieldDefs& movParteA()
{
    static const TFieldDefs defs{f("NRSEQLALURA"),     s("CDCONTCTBLB", 60), s("IDTRIBUTO", 1),
                                 d("DTLANCAMENT"),     s("CDLANCAMENT", 10), s("IDTIPOLANC", 1),
                                 s("DSHISTLANC", 200), f("VRMOVIMENTO"),     s("IDDCMOVIMENTO", 1)};
    return defs;
}

const TFieldDefs& controleParteB()
{
    static const TFieldDefs defs{s("PERAPUR", 3),      s("CDCONTCTBLB", 60), s("IDTRIBUTO", 1),   f("VRSALDOINI"),
                                 s("IDDCSALDOINI", 1), f("VRPARTEA"),        s("IDDCPARTEA", 1),  f("VRPARTEB"),
                                 s("IDDCPARTEB", 1),   f("VRSALDOFIM"),      s("IDDCSALDOFIM", 1)};
    return defs;
}

// The first eight fields are those of replicacao, in the same order; the two sequence numbers at
// the end are extra. NRSEQCONTLALURA is also a field of contasLancParteA.
const TFieldDefs& lancCont()
{
    static const TFieldDefs defs{s("CDEMPRESA", 2),    s("CDCONTCTBL", 60),    d("DTLANCCONT"),  s("NRLANCCONT", 50),
                                 s("NRSEQLANC", 5),    s("DSHISTLANC", 65535), f("VRLANCAMENT"), s("ID", 2),
                                 f("NRSEQCONTLALURA"), f("NRSEQLANCLALURA")};
    return defs;
}

// Like replicacao but without CDCONTCTBL and DTLANCCONT, so a row of this layout does not carry
// its account or date.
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

const TFieldDefs& empresas()
{
    static const TFieldDefs defs{s("CDEMPRESA", 2), s("NMEMPRESA", 255)};
    return defs;
}

// CDCONTCTBL and NMCONTCTBL are as wide as in contasLancParteA, so a code and name taken from here
// fit there uncut.
const TFieldDefs& contCtbl()
{
    static const TFieldDefs defs{s("CDCONTCTBL", 60), s("NMCONTCTBL", 255), s("CDNVCONTCTBL", 3), s("IDTIPOCONT", 1),
                                 s("IDCONTCCUS", 1),  s("IDTIPOCOME", 1),   s("IDLANCCOME", 1)};
    return defs;
}

// DTINICIO and DTFIM are real dates in this layout, although tabelas has text fields with the same
// names.
const TFieldDefs& findings()
{
    static const TFieldDefs defs{s("IDSEVERIDADE", 1),  s("NMREGRA", 60),     s("NMREGISTRO", 4),
                                 s("DSPERIODO", 3),     d("DTINICIO"),        d("DTFIM"),
                                 s("IDTRIBUTO", 1),     s("CDLANCAMENT", 10), d("DTLANCAMENT"),
                                 s("DSMENSAGEM", 1000), s("DSVALORES", 1000), f("NRSEQLALURA")};
    return defs;
}

// The result points into the list passed in, so that list must outlive it. The static layouts
// above do; a temporary list does not.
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
