/*
 * Holds the consistency rules of the return as constant rows and answers lookups by rule id,
 * record and layout version. Each row is written once, under its IRPJ record, and build() turns it
 * into one Rule per tax, taking the CSLL record from recordOf(). all() builds that list on first
 * use and keeps it for the life of the program, and find() searches it in order. Ids, records and
 * the layout number are lookup keys, so changing one here means changing it wherever it is asked
 * for.
 */
#include "Rules.h"

#include <stdexcept>

namespace ecf::rules {

namespace {

// One row as it is written by hand, before it is spread over the taxes. It holds plain C strings,
// so the table is constant data and the QStrings are made only in build(). The layout is not a
// member: build() stamps the same one on each row.
struct BaseRule {
    // Compared by exact match in find(). Two rows may share an id if their records differ, as the
    // record is part of the key.
    const char* id;
    const char* record; // the IRPJ record; the CSLL one is 50 above
    Severity severity;
    // Still has its place markers, as nothing in this file fills them. QString::arg replaces a
    // percent sign followed by a digit, so "30% do lucro" passes through untouched, while a digit
    // written right after the sign would be taken for a marker.
    const char* message;
    const char* description;
};

// Stamped on the rows by build() and returned by layoutForYear(). The two must agree: a year
// mapped to a layout that no row carries makes find() throw.
constexpr int kLayout12 = 12;

// Layout 12 (calendar year 2025).
const BaseRule kLayout12Rules[] = {
    {"RELACAO_INEXISTENTE", "M300", Severity::Error, "O relacionamento %1 exige %2; a linha tem %3.",
     "Os registros filhos devem corresponder ao relacionamento: 1 conta da Parte B e nenhuma conta contábil; "
     "2 contas contábeis e nenhuma conta da Parte B; 3 ambas; 4 nenhuma."},
    {"RELACAO_INVALIDA", "M300", Severity::Error, "Tipo do relacionamento inválido: \"%1\" (deve ser 1, 2, 3 ou 4).",
     "O relacionamento deve ser 1, 2, 3 ou 4."},
    {"RELACAO_UNIDA", "M300", Severity::Warning,
     "Lançamentos do código %1 com relacionamentos diferentes (%2) foram unidos numa linha com o relacionamento %3.",
     "Uma linha por código no período: relacionamentos diferentes resultam no relacionamento dos filhos unidos."},
    {"IND_RELACAO", "M300", Severity::Error,
     "Lançamento de compensação deve ter o relacionamento 1 (Conta Parte B); tem %1.",
     "Uma compensação (P) deve ter o relacionamento 1."},
    {"VALOR_DETALHADO", "M300", Severity::Error, "O valor da linha difere da soma com sinal dos seus registros filhos.",
     "O valor é a soma com sinal dos filhos (com o relacionamento 3: a das contas da Parte B, a das contas "
     "contábeis ou as duas somadas)."},
    {"NATUREZA_DESCONHECIDA", "M310", Severity::Warning,
     "Natureza desconhecida da conta %1: o sinal da conta na soma da linha não pôde ser conferido.",
     "A natureza da conta (1º dígito do código) não está no mapa da empresa."},
    {"CODIGO_INEXISTENTE", "M300", Severity::Error, "O código %1 não existe na tabela padrão %2.",
     "O código deve existir na tabela padrão do tributo."},
    {"CODIGO_FORA_VIGENCIA", "M300", Severity::Error, "O código %1 não está vigente em %2 (vigência: %3).",
     "O código deve estar vigente na data do lançamento."},
    {"CODIGO_ROTULO", "M300", Severity::Error,
     "O código %1 é um rótulo (R) e não vai para o arquivo: o lançamento fica fora da ECF.",
     "Rótulos (R) não são linhas da ECF."},
    {"CODIGO_CALCULADO", "M300", Severity::Error, "O código %1 é uma linha calculada pelo programa da ECF (%2).",
     "Linhas calculadas não são informadas pela empresa."},
    {"REGISTRO_M312_OBRIGATORIO", "M310", Severity::Warning,
     "A conta %1 não tem lançamentos contábeis relacionados e o seu valor difere do movimento da conta no "
     "período: os lançamentos (M312) devem ser relacionados.",
     "Se o valor não é o movimento inteiro da conta no período, os lançamentos devem ser relacionados."},
    {"SOMA_LANCAMENTOS", "M310", Severity::Error,
     "O valor da conta %1 difere da soma dos seus lançamentos contábeis relacionados.",
     "O valor de uma conta contábil é a soma com sinal dos seus lançamentos."},
    {"VALOR_CONTAS", "M300", Severity::Error, "O valor do lançamento difere da soma das suas contas contábeis.",
     "O valor de um lançamento com relacionamento 2 ou 3 é a soma das suas contas contábeis."},
    {"LANCAMENTO_DUPLICADO", "M312", Severity::Error,
     "O lançamento contábil %1, partida %2, está relacionado mais de uma vez: %3.",
     "Uma partida do razão é relacionada a um só lançamento da Parte A de cada tributo."},
    {"LANCAMENTO_ALTERADO_NA_ECD", "M312", Severity::Error,
     "O lançamento contábil %1, partida %2, de %3, não está mais na escrituração importada com a conta e o valor "
     "relacionados.",
     "Os lançamentos M312 são os da ECD (I200/I250): um vínculo que a escrituração mudou deve ser corrigido."},
    {"HISTORICO_AUSENTE", "M300", Severity::Warning, "Lançamento sem relacionamento (4) deve ter histórico.",
     "O histórico é obrigatório com o relacionamento 4."},
    {"HISTORICO_CORTADO", "M300", Severity::Warning,
     "O histórico unido da linha tem %1 caracteres e foi cortado em 500.", "O histórico tem até 500 caracteres."},
    {"CARACTERE_SUBSTITUIDO", "M300", Severity::Warning,
     "%1 tem caracteres que o arquivo (ISO-8859-1) não comporta ou que separam campos; foram substituídos: %2.",
     "O arquivo é ISO-8859-1 e um campo não contém \"|\"."},
    {"VALOR_INVALIDO", "M300", Severity::Error, "Valor armazenado inválido (%1): foi lido como 0.",
     "Um valor deve ser um número finito abaixo de 10.000.000.000.000,00, exato em centavos."},
    {"VALOR_NEGATIVO", "M300", Severity::Error,
     "O valor do lançamento está gravado negativo (%1): o arquivo leva o sinal e os relatórios mostram o valor "
     "sem sinal.",
     "O valor de um lançamento é gravado sem sinal; o tipo (A, E, P) diz se adiciona ou exclui."},
    // The real profit of the period (the demonstration).
    {"LIMITE_COMPENSACAO", "M300", Severity::Error,
     "A compensação de períodos anteriores (%1) passa do limite de 30% do lucro ajustado (linha 171, %2): "
     "excesso de %3.",
     "A compensação de prejuízos fiscais e de bases negativas de períodos anteriores reduz o lucro ajustado em "
     "até 30% (o programa da ECF só avisa)."},
    {"LUCRO_NAO_INFORMADO", "M300", Severity::Warning,
     "O lucro líquido do período (linha 2) não foi importado da ECD nem informado: o limite de 30% das "
     "compensações (%1) não pôde ser conferido.",
     "O lucro real parte do lucro líquido do período: dos saldos de resultado da ECD (I355) ou informado."},
    {"FORMULA_INVALIDA", "M300", Severity::Warning,
     "A linha %1 da tabela padrão não pôde ser calculada pela sua fórmula; foi usada a regra fixa. %2",
     "As fórmulas das linhas calculadas da tabela são lidas: + - * /, parênteses, R<linha>, SE ... ENTAO ... "
     "SENAO ... FIM_SE."},
    // Part B.
    {"EXISTENCIA_M010", "M305", Severity::Error,
     "A conta %1 da Parte B não tem os dados da Parte B (M010) %2: cadastre-a no Registro da Parte B.",
     "Toda conta de um M305/M355 tem o seu M010 do mesmo tributo."},
    {"SALDO_DISPONIVEL_PARTE_B", "M305", Severity::Error,
     "As exclusões e compensações da conta %1 no período (%2) passam do saldo disponível (%3).",
     "Uma exclusão ou compensação não consome mais que o saldo disponível da conta da Parte B."},
    {"PEA", "M305", Severity::Warning,
     "O movimento da conta %1 na Parte B é %2, mas a linha é do tipo %3 (que pede %4).",
     "O indicador da conta da Parte B corresponde ao tipo da linha: A/L a débito, E/P a crédito."},
    {"SALDO_INICIAL_DIVERGENTE", "M010", Severity::Warning,
     "O saldo inicial da conta %1 (%2) difere do saldo final do ano anterior (%3).",
     "O saldo inicial de uma conta da Parte B é o saldo final da ECF anterior."},
    {"CODIGO_PADRAO_AUSENTE", "M010", Severity::Warning,
     "A conta %1 da Parte B não tem o código padrão da Receita (COD_PB_RFB).",
     "O código padrão da conta da Parte B é obrigatório no M010."},
    {"PREJUIZO_FISCAL", "M410", Severity::Error,
     "O total dos lançamentos %1 da Parte B no período (%2) difere do %3 do período (%4).",
     "O prejuízo fiscal (PF) e a base negativa da CSLL (BC) registrados na Parte B são os do período."},
};

// Example: the row PEA, written for M305, comes out as PEA/M305 and PEA/M355, while
// PREJUIZO_FISCAL, written for M410, comes out once.
QVector<Rule> build()
{
    QVector<Rule> out;
    for (const BaseRule& b : kLayout12Rules) {
        // Both taxes of a row are handled one right after the other, which lets the duplicate test
        // below look at the last element only.
        for (const QString& tax : {QStringLiteral("I"), QStringLiteral("C")}) {
            const QString record = recordOf(QString::fromLatin1(b.record), tax);
            // The empty test comes first because last() must not be called on an empty list. For
            // M010 the second pass meets the id and record it has just added; for M300 the records
            // are M300 and M350, so both stay.
            if (!out.isEmpty() && out.last().id == QLatin1String(b.id) && out.last().record == record) {
                continue; // a record that carries its tax (M010, M410, M500) is one for both
            }
            // The values match Rule's fields by position, so reordering either side can swap
            // message and description without a compile error. Ids and records are plain ASCII;
            // the texts carry accents and need fromUtf8, since fromLatin1 would turn each accented
            // letter into two characters.
            out.append({QString::fromLatin1(b.id), recordOf(QString::fromLatin1(b.record), tax), kLayout12, b.severity,
                        QString::fromUtf8(b.message), QString::fromUtf8(b.description)});
        }
    }
    return out;
}

} // namespace

int layoutForYear(int year)
{
    // Only layout 12 is known here; a year with a newer layout adds its rules to the table.
    Q_UNUSED(year);
    return kLayout12;
}

const QVector<Rule>& all()
{
    // Built on the first call, and C++ guarantees a single build even if threads race to it.
    // Nothing alters the list later, so references into it stay valid, which find() relies on.
    static const QVector<Rule> table = build();
    return table;
}

// All three keys must match: PEA with M355 and 12 is found, PEA with M300 is not, because its row
// is written for M305. The first match wins, and the reference returned points into the shared
// table.
const Rule& find(const QString& id, const QString& record, int layout)
{
    for (const Rule& r : all()) {
        if (r.id == id && r.record == record && r.layout == layout) {
            return r;
        }
    }
    // A logic_error is not a ReadError, so a handler for unreadable registers does not take a
    // missing rule for one. The first arg() fills %1 and %2 together, then the number goes into
    // %3.
    throw std::logic_error(QStringLiteral("rule %1/%2/%3 missing").arg(id, record).arg(layout).toStdString());
}

// "C" is the one tax value that changes the record; with another value base comes back as given.
// Pass the IRPJ name only: a CSLL name would be shifted again, from M350 to M400.
QString recordOf(const QString& base, const QString& tax)
{
    // M010, M410 and M500 carry their tax in a field: one record for both.
    if (tax != QLatin1String("C") || base == QLatin1String("M010") || base == QLatin1String("M410")
        || base == QLatin1String("M500")) {
        return base;
    }
    // "M312" gives 312, plus 50 is 362, so "M362". Text after the first character that is not a
    // number counts as 0 and would give "M50".
    return QStringLiteral("M%1").arg(base.mid(1).toInt() + 50);
}

QString severityText(Severity s)
{
    // Whatever is not Error reads "aviso", so a third severity added to the enum would too.
    return s == Severity::Error ? QStringLiteral("erro") : QStringLiteral("aviso");
}

} // namespace ecf::rules
