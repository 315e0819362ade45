/*
 * Turns the arguments of a subcommand into a register selection, a period kind and account
 * natures. The constructor declares the shared options, a subcommand may add its own, and parse()
 * then checks them in turn and stops at the first problem. Use selection(), periods() and
 * natures() only after parse() has returned no status, since a refused argument can leave the
 * fields partly filled.
 */
#include "CommandLine.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>

void printError(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

CommandLine::CommandLine(const QString& subcommand, const QString& description) : m_subcommand(subcommand)
{
    // The parser's own messages ("valor ausente", ...) in the user's language.
    static QTranslator qtbase;
    // The translator is static, so once loaded it is not installed again by a later CommandLine.
    // If the load fails it stays empty and the parser's messages stay in Qt's own English.
    if (qtbase.isEmpty()
        && qtbase.load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qtbase);
    }
    m_parser.setApplicationDescription(description);
    m_parser.addHelpOption();
    // Declared for the help text; parse() itself checks how many positional arguments came.
    m_parser.addPositionalArgument(subcommand, QStringLiteral("o subcomando"));
    m_parser.addOptions({
        {QStringLiteral("database"),
         QStringLiteral("Banco de dados do servidor: arquivo SQLite ou URL postgresql://..."),
         QStringLiteral("ARQUIVO-ou-URL")},
        {QStringLiteral("company"), QStringLiteral("Código da empresa (CC)."), QStringLiteral("CC")},
        {QStringLiteral("year"), QStringLiteral("Ano-calendário (AAAA)."), QStringLiteral("AAAA")},
        {QStringLiteral("periods"), QStringLiteral("annual (A00, padrão) ou quarterly (T01..T04)."),
         QStringLiteral("annual|quarterly"), QStringLiteral("annual")},
        {QStringLiteral("tax"), QStringLiteral("IRPJ, CSLL ou both (padrão)."), QStringLiteral("IRPJ|CSLL|both"),
         QStringLiteral("both")},
        {QStringLiteral("settings"),
         QStringLiteral("Arquivo INI com a natureza das contas da empresa ([EmpresaCC] Natureza1=01 ...); "
                        "sem ele: 1 ativo, 2 passivo e patrimônio líquido, 3 em diante resultado."),
         QStringLiteral("ARQUIVO")},
    });
}

// Gives the status as an optional so that parse() can end with "return fail(...)". Both texts go
// into one arg() call, so a %1 typed by the user and quoted in message is not replaced in turn.
std::optional<int> CommandLine::fail(const QString& message) const
{
    printError(QStringLiteral("lalur-ecf %1: %2\n'lalur-ecf %1 --help' mostra as opções.").arg(m_subcommand, message));
    return 2;
}

std::optional<int> CommandLine::parse(const QStringList& arguments)
{
    // The program's name, then the subcommand's: QCommandLineParser skips the first.
    if (!m_parser.parse(arguments)) {
        const QStringList unknown = m_parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            return fail(QStringLiteral("opção desconhecida: --%1").arg(unknown.first()));
        }
        return fail(m_parser.errorText());
    }
    // Looked at before the required options, so that "check --help" works without --database,
    // --company and --year.
    if (m_parser.isSet(QStringLiteral("help"))) {
        std::fputs(m_parser.helpText().toUtf8().constData(), stdout);
        return 0;
    }
    // The first positional argument is the subcommand itself, so a second one is stray.
    if (m_parser.positionalArguments().size() > 1) {
        return fail(QStringLiteral("argumento inesperado: %1").arg(m_parser.positionalArguments().at(1)));
    }
    for (const char* required : {"database", "company", "year"}) {
        if (!m_parser.isSet(QString::fromLatin1(required))) {
            return fail(QStringLiteral("--%1 deve ser informado.").arg(QLatin1String(required)));
        }
    }
    m_selection.database = m_parser.value(QStringLiteral("database"));
    m_selection.company = m_parser.value(QStringLiteral("company")).trimmed();
    // The isSet() test above accepts a value made of blanks; it shows as empty only after
    // trimming.
    if (m_selection.company.isEmpty()) {
        return fail(QStringLiteral("--company deve ser informado."));
    }
    bool ok = false;
    const QString yearText = m_parser.value(QStringLiteral("year"));
    m_selection.year = yearText.toInt(&ok);
    // The length test refuses "25" and "02025" and the lower bound refuses "0225", so 1900 to 9999
    // gets through.
    if (!ok || yearText.size() != 4 || m_selection.year < 1900) {
        return fail(QStringLiteral("ano inválido: %1 (informe AAAA).").arg(yearText));
    }
    const QString periods = m_parser.value(QStringLiteral("periods")).toLower();
    if (periods == QLatin1String("annual")) {
        m_periods = ecf::PeriodKind::Annual;
    } else if (periods == QLatin1String("quarterly")) {
        m_periods = ecf::PeriodKind::Quarterly;
    } else {
        return fail(QStringLiteral("--periods deve ser annual ou quarterly, não %1.").arg(periods));
    }
    const QString tax = m_parser.value(QStringLiteral("tax")).toUpper();
    if (tax == QLatin1String("IRPJ")) {
        m_selection.irpj = true;
        m_selection.csll = false;
    } else if (tax == QLatin1String("CSLL")) {
        m_selection.irpj = false;
        m_selection.csll = true;
    } else if (tax == QLatin1String("BOTH")) {
        m_selection.irpj = m_selection.csll = true;
    } else {
        return fail(
            QStringLiteral("--tax deve ser IRPJ, CSLL ou both, não %1.").arg(m_parser.value(QStringLiteral("tax"))));
    }
    return std::nullopt;
}

ecf::AccountNatures CommandLine::natures() const
{
    return ecf::AccountNatures::fromSettings(m_parser.value(QStringLiteral("settings")), m_selection.company);
}
