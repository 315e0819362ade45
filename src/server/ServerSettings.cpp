/*
 * Turns the command line, and the INI file named on it, into one checked ServerSettings value.
 * Text is parsed first, then the file's values are applied over the struct's defaults, then the
 * command line's over those, through the same small apply functions, so both sources obey the same
 * rules. Rules that span several options are checked only after that, on the merged result. Every
 * failure leaves by an exception: usage() for a bad command line or INI value, InvalidUserName for
 * a refused name. Nothing is opened or started here except the INI file.
 */
#include "ServerSettings.h"

#include "Exceptions.h"
#include "Users.h"

#include <QCommandLineParser>
#include <QDate>
#include <QSettings>
#include <functional>

namespace server {

// Written by hand, not derived from the parser, so an option added in fromArguments has to be
// added here too. Both --help and the error messages of usage() take this text.
QString ServerSettings::usageText()
{
    return QStringLiteral("uso: lalur-server [--config ARQ.ini] [--database CAMINHO-ou-URL] "
                          "[--listen ENDEREÇO] [--port N] [--sync full|normal] [--tls-cert ARQ --tls-key ARQ]\n"
                          "       [--workers N] [--login-timeout S] [--max-connections N] "
                          "[--max-connections-per-address N]\n"
                          "       [--init-demo [--demo-plain]] [--check] [--add-user NOME [--companies 01,02|all] "
                          "[--read-only]] [--remove-user NOME]\n"
                          "       [--list-users] [--audit [--company CC] [--since AAAA-MM-DD] [--key N]]\n"
                          "       [--import-ecd ARQ --company CC [--accept-changed-links]] [--help]\n"
                          "       [--backup ARQ] [--restore ARQ] [--copy-to postgresql://...]");
}

namespace {
// Being noreturn, it lets callers test, call it and carry on without an else: the code after the
// test runs only with a good value.
[[noreturn]] void usage(const QString& text)
{
    throw classlib::Exception(text + QLatin1Char('\n') + ServerSettings::usageText());
}

// Takes numeric IPv4 or IPv6 addresses. QHostAddress::setAddress looks up no host names, which is
// why localhost has its own case. The field is assigned only once the text has parsed.
void applyListen(ServerSettings& s, const QString& text)
{
    QHostAddress a;
    if (text == QLatin1String("localhost")) {
        a = QHostAddress::LocalHost;
    } else if (!a.setAddress(text)) {
        usage(QStringLiteral("Endereço inválido: %1").arg(text));
    }
    s.listen = a;
}

void applyPort(ServerSettings& s, const QString& text)
{
    bool ok = false;
    const uint port = text.toUInt(&ok);
    // The range has to be tested before the cast to 16 bits, which would wrap: 70000 would become
    // port 4464. Port 0 passes and means any free port; negative numbers already fail in toUInt.
    if (!ok || port > 65535) {
        usage(QStringLiteral("Porta inválida: %1").arg(text));
    }
    s.port = static_cast<quint16>(port);
}

void applySync(ServerSettings& s, const QString& text)
{
    // The match is exact and case-sensitive, so Full is refused rather than taken as one of the
    // two modes.
    if (text == QLatin1String("full")) {
        s.database.synchronousFull = true;
    } else if (text == QLatin1String("normal")) {
        s.database.synchronousFull = false;
    } else {
        usage(QStringLiteral("--sync aceita full ou normal: %1").arg(text));
    }
}
// The option name is passed without dashes and serves only the message. Since 0 is refused, the
// default workers = 0 (chosen from the machine) can be had only by leaving the setting out.
int positive(const QString& option, const QString& text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 1) {
        usage(QStringLiteral("--%1 espera um número inteiro positivo: %2").arg(option, text));
    }
    return n;
}

void applyLoginTimeout(ServerSettings& s, const QString& text)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (!ok || !(seconds > 0) || seconds > 86400) {
        usage(QStringLiteral("--login-timeout espera segundos (mais que 0): %1").arg(text));
    }
    // Fractions of a second are kept by scaling first: 2.5 becomes 2500 ms.
    s.limits.loginTimeout = std::chrono::milliseconds(qint64(seconds * 1000));
}

// The settings that are plain numbers, by option and INI key.
void applyNumbers(ServerSettings& s, const std::function<QString(const QString&)>& valueOf)
{
    // A null string from valueOf means the source does not have the setting, and the field keeps
    // what it held. This is what lets the function run once per source, the later one winning.
    if (const QString v = valueOf(QStringLiteral("workers")); !v.isNull()) {
        s.workers = positive(QStringLiteral("workers"), v);
    }
    if (const QString v = valueOf(QStringLiteral("login-timeout")); !v.isNull()) {
        applyLoginTimeout(s, v);
    }
    if (const QString v = valueOf(QStringLiteral("max-connections")); !v.isNull()) {
        s.limits.maxConnections = positive(QStringLiteral("max-connections"), v);
    }
    if (const QString v = valueOf(QStringLiteral("max-connections-per-address")); !v.isNull()) {
        s.limits.maxConnectionsPerAddress = positive(QStringLiteral("max-connections-per-address"), v);
    }
}

// Registers these options with the parser. The names must match those asked for in applyNumbers;
// one missing here would be refused as unknown by parse().
const QStringList kNumberOptions{QStringLiteral("workers"), QStringLiteral("login-timeout"),
                                 QStringLiteral("max-connections"), QStringLiteral("max-connections-per-address")};
} // namespace

// The first element of arguments must be the program's name, as parse() skips it.
ServerSettings ServerSettings::fromArguments(const QStringList& arguments)
{
    QCommandLineParser p;
    const QCommandLineOption config(QStringLiteral("config"), QStringLiteral("INI file"), QStringLiteral("file"));
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("SQLite file or PostgreSQL URL"),
                                      QStringLiteral("db"));
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("address"), QStringLiteral("addr"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("port, 0 = any"), QStringLiteral("n"));
    const QCommandLineOption sync(QStringLiteral("sync"), QStringLiteral("full|normal"), QStringLiteral("mode"));
    const QCommandLineOption demo(QStringLiteral("init-demo"), QStringLiteral("create the demo database and exit"));
    const QCommandLineOption demoPlain(
        QStringLiteral("demo-plain"),
        QStringLiteral("with --init-demo: leave company 02 without its register of block M findings"));
    const QCommandLineOption check(QStringLiteral("check"), QStringLiteral("check the stored data and exit"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("show the usage"));
    const QCommandLineOption addUser(QStringLiteral("add-user"), QStringLiteral("add or replace a user"),
                                     QStringLiteral("name"));
    const QCommandLineOption companies(QStringLiteral("companies"), QStringLiteral("01,02 or all"),
                                       QStringLiteral("list"));
    const QCommandLineOption readOnly(QStringLiteral("read-only"), QStringLiteral("the user may only read"));
    const QCommandLineOption removeUser(QStringLiteral("remove-user"), QStringLiteral("remove a user"),
                                        QStringLiteral("name"));
    const QCommandLineOption listUsers(QStringLiteral("list-users"), QStringLiteral("list the users"));
    const QCommandLineOption audit(QStringLiteral("audit"), QStringLiteral("print the audit trail"));
    const QCommandLineOption company(QStringLiteral("company"), QStringLiteral("audit of one company"),
                                     QStringLiteral("cc"));
    const QCommandLineOption since(QStringLiteral("since"), QStringLiteral("audit from a day on"),
                                   QStringLiteral("date"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("audit of one key"), QStringLiteral("n"));
    const QCommandLineOption importEcd(QStringLiteral("import-ecd"), QStringLiteral("import a company's ECD"),
                                       QStringLiteral("file"));
    const QCommandLineOption acceptChanged(QStringLiteral("accept-changed-links"),
                                           QStringLiteral("with --import-ecd: import although linked postings change"));
    const QCommandLineOption tlsCert(QStringLiteral("tls-cert"), QStringLiteral("PEM certificate"),
                                     QStringLiteral("file"));
    const QCommandLineOption tlsKey(QStringLiteral("tls-key"), QStringLiteral("PEM private key"),
                                    QStringLiteral("file"));
    const QCommandLineOption backup(QStringLiteral("backup"), QStringLiteral("consistent copy into a new file"),
                                    QStringLiteral("file"));
    const QCommandLineOption restore(QStringLiteral("restore"), QStringLiteral("a backup into an empty database"),
                                     QStringLiteral("file"));
    const QCommandLineOption copyTo(QStringLiteral("copy-to"), QStringLiteral("the register into an empty database"),
                                    QStringLiteral("url"));
    p.addOptions({backup, restore, copyTo});
    for (const QString& name : kNumberOptions) {
        p.addOption(QCommandLineOption(name, name, QStringLiteral("n")));
    }
    p.addOptions({config,  database,  listen,   port,       sync,      demo,         demoPlain, check,
                  addUser, companies, readOnly, removeUser, listUsers, audit,        company,   since,
                  key,     tlsCert,   tlsKey,   help,       importEcd, acceptChanged});
    // parse() only reports failure, where process() would print and end the program itself.
    // Unknown options are named in our own message; other failures, such as a missing value, use
    // the parser's text.
    if (!p.parse(arguments)) {
        const QStringList unknown = p.unknownOptionNames();
        usage(unknown.isEmpty() ? p.errorText() : QStringLiteral("Opção desconhecida: %1").arg(unknown.first()));
    }
    // Answered before any other rule, so --help works without a database. The other fields keep
    // their defaults.
    if (p.isSet(help)) {
        ServerSettings s;
        s.help = true;
        return s;
    }
    // The server takes no bare arguments, so a forgotten pair of dashes, as in "port 8080", is
    // reported instead of ignored.
    if (!p.positionalArguments().isEmpty()) {
        usage(QStringLiteral("Argumento inesperado: %1").arg(p.positionalArguments().first()));
    }
    ServerSettings s;
    // The file is applied before the command line's values. Its own values are checked as they are
    // read, so a bad port in it stops the start even when --port is given.
    if (p.isSet(config)) {
        QSettings ini(p.value(config), QSettings::IniFormat);
        if (ini.status() != QSettings::NoError) {
            usage(QStringLiteral("Não foi possível ler %1").arg(p.value(config)));
        }
        ini.beginGroup(QStringLiteral("server"));
        s.database.database = ini.value(QStringLiteral("database")).toString();
        // Asking contains() first keeps the default when the key is absent; the empty text read
        // otherwise would be refused as a bad value. The same holds for port and sync.
        if (ini.contains(QStringLiteral("listen"))) {
            applyListen(s, ini.value(QStringLiteral("listen")).toString());
        }
        if (ini.contains(QStringLiteral("port"))) {
            applyPort(s, ini.value(QStringLiteral("port")).toString());
        }
        if (ini.contains(QStringLiteral("sync"))) {
            applySync(s, ini.value(QStringLiteral("sync")).toString());
        }
        s.tlsCert = ini.value(QStringLiteral("tls-cert")).toString();
        s.tlsKey = ini.value(QStringLiteral("tls-key")).toString();
        applyNumbers(s,
                     [&ini](const QString& key) { return ini.contains(key) ? ini.value(key).toString() : QString(); });
    }
    // Second pass, now over the file's values: with workers=4 in the file and --workers 8, the
    // result is 8.
    applyNumbers(s, [&p](const QString& name) { return p.isSet(name) ? p.value(name) : QString(); });
    if (p.isSet(database)) {
        s.database.database = p.value(database);
    }
    if (p.isSet(listen)) {
        applyListen(s, p.value(listen));
    }
    if (p.isSet(port)) {
        applyPort(s, p.value(port));
    }
    if (p.isSet(sync)) {
        applySync(s, p.value(sync));
    }
    // value() gives an empty string for an option that was not given, so an empty field means that
    // copy was not asked for.
    s.backupFile = p.value(backup);
    s.restoreFile = p.value(restore);
    s.copyTo = p.value(copyTo);
    if (int(p.isSet(backup)) + int(p.isSet(restore)) + int(p.isSet(copyTo)) > 1) {
        usage(QStringLiteral("Use apenas um de --backup, --restore e --copy-to."));
    }
    // An option given with an empty value would leave the same empty field as one left out, and
    // the request would be lost without a word.
    if ((p.isSet(backup) && s.backupFile.isEmpty()) || (p.isSet(restore) && s.restoreFile.isEmpty())
        || (p.isSet(copyTo) && s.copyTo.isEmpty())) {
        usage(QStringLiteral("--backup, --restore e --copy-to pedem um arquivo ou URL."));
    }
    s.initDemo = p.isSet(demo);
    s.demoFindings = !p.isSet(demoPlain);
    s.check = p.isSet(check);
    s.addUser = p.value(addUser);
    // Tested with isSet, so an empty name is checked as well. The exception has its own type, and
    // no usage text, so that the caller can tell it from other errors.
    if (p.isSet(addUser)) {
        if (const QString problem = Users::nameProblem(s.addUser); !problem.isEmpty()) {
            throw InvalidUserName(problem);
        }
    }
    s.removeUser = p.value(removeUser);
    s.listUsers = p.isSet(listUsers);
    // Assigned only when given, since an empty value would overwrite the default "all".
    if (p.isSet(companies)) {
        s.companies = p.value(companies);
    }
    s.readOnly = p.isSet(readOnly);
    if ((p.isSet(companies) || s.readOnly) && !p.isSet(addUser)) {
        usage(QStringLiteral("--companies e --read-only acompanham --add-user."));
    }
    s.audit = p.isSet(audit);
    s.auditCompany = p.value(company);
    s.auditSince = p.value(since);
    s.auditKey = p.value(key);
    s.importEcd = p.value(importEcd);
    s.acceptChangedLinks = p.isSet(acceptChanged);
    // The company field is shared by the audit and the import, hence the three cases: an import
    // excludes the audit options and needs a company; without one, --accept-changed-links has no
    // meaning, and the filters need --audit.
    if (p.isSet(importEcd)) {
        if (s.audit || p.isSet(since) || p.isSet(key)) {
            usage(QStringLiteral("--import-ecd não se combina com --audit, --since ou --key."));
        }
        // Also catches a missing --company, whose value has size 0. "01" passes, "1" does not.
        if (s.auditCompany.size() != 2) {
            usage(QStringLiteral("--import-ecd pede a empresa com dois caracteres (--company CC)."));
        }
    } else if (s.acceptChangedLinks) {
        usage(QStringLiteral("--accept-changed-links acompanha --import-ecd."));
    } else if ((p.isSet(company) || p.isSet(since) || p.isSet(key)) && !s.audit) {
        usage(QStringLiteral("--company, --since e --key acompanham --audit ou --import-ecd."));
    }
    // Checks the calendar too, so 2023-02-30 is refused. The setting itself stays text.
    if (!s.auditSince.isEmpty() && !QDate::fromString(s.auditSince, Qt::ISODate).isValid()) {
        usage(QStringLiteral("--since espera uma data AAAA-MM-DD: %1").arg(s.auditSince));
    }
    if (p.isSet(tlsCert)) {
        s.tlsCert = p.value(tlsCert);
    }
    if (p.isSet(tlsKey)) {
        s.tlsKey = p.value(tlsKey);
    }
    // True when exactly one of the two is present. It comes after both sources are merged, so the
    // certificate may come from the file and the key from the command line.
    if (s.tlsCert.isEmpty() != s.tlsKey.isEmpty()) {
        usage(QStringLiteral("Informe --tls-cert e --tls-key juntos."));
    }
    // Tested last because either source may name the database. An empty --database replaces the
    // file's value and ends here as well.
    if (s.database.database.isEmpty()) {
        usage(QStringLiteral("Informe o banco de dados (--database ou a chave database de [server] em --config)."));
    }
    return s;
}

} // namespace server
