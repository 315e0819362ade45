#include "Rules.h"

#include <stdexcept>

namespace ecf::rules {

namespace {

struct BaseRule {
    const char* id;
    const char* record; // the IRPJ record; the CSLL one is 50 above
    Severity severity;
    const char* message;
    const char* description;
};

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
    {"SALDO_DISPONIVEL_PARTE_B", "M300", Severity::Error,
     "A compensação na conta %1 da Parte B (%2) passa do saldo disponível no início do período (%3).",
     "Não se compensa mais do que o saldo da conta da Parte B."},
    {"PREJUIZO_FISCAL", "M410", Severity::Error,
     "O prejuízo fiscal do período (linha 175, %1) difere do registrado na Parte B (PF, %2).",
     "O prejuízo fiscal após as compensações do período deve ser igual ao valor registrado na parte B do "
     "e-Lalur."},
    {"BC_NEGATIVA", "M410", Severity::Error,
     "A base de cálculo negativa do período (linha 175, %1) difere da registrada na Parte B (BC, %2).",
     "A base negativa da CSLL do período deve ser igual ao valor registrado na parte B do e-Lacs."},
    {"FORMULA_INVALIDA", "M300", Severity::Warning,
     "A linha %1 da tabela padrão não pôde ser calculada pela sua fórmula; foi usada a regra fixa. %2",
     "As fórmulas das linhas calculadas da tabela são lidas: + - * /, parênteses, R<linha>, SE ... ENTAO ... "
     "SENAO ... FIM_SE."},
};

QVector<Rule> build()
{
    QVector<Rule> out;
    for (const BaseRule& b : kLayout12Rules) {
        for (const QString& tax : {QStringLiteral("I"), QStringLiteral("C")}) {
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
    static const QVector<Rule> table = build();
    return table;
}

const Rule& find(const QString& id, const QString& record, int layout)
{
    for (const Rule& r : all()) {
        if (r.id == id && r.record == record && r.layout == layout) {
            return r;
        }
    }
    throw std::logic_error(QStringLiteral("rule %1/%2/%3 missing").arg(id, record).arg(layout).toStdString());
}

QString recordOf(const QString& base, const QString& tax)
{
    // Part B's records are the same for both taxes.
    if (tax != QLatin1String("C") || base == QLatin1String("M010") || base == QLatin1String("M410")
        || base == QLatin1String("M500")) {
        return base;
    }
    return QStringLiteral("M%1").arg(base.mid(1).toInt() + 50);
}

QString severityText(Severity s)
{
    return s == Severity::Error ? QStringLiteral("erro") : QStringLiteral("aviso");
}

} // namespace ecf::rules
