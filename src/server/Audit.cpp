#include "Audit.h"

#include "EcdImport.h"

#include "Database.h"
#include "Layouts.h"
#include "ProfitReader.h"
#include "Values.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace server {

namespace {

const QString kInsert = QStringLiteral("inclusão");
const QString kUpdate = QStringLiteral("alteração");
const QString kDelete = QStringLiteral("exclusão");
const QString kUnchanged = QStringLiteral("sem alteração");

// Rows of one table that a call may touch, found by one statement.
struct Probe {
    QString table;
    QString where; // after "SELECT * FROM table WHERE "
    QVariantList binds;
    QStringList identity; // columns that tell the rows apart
    QStringList shownKey; // columns of the audit key (default: identity)
    bool whole = false;   // the rows together are one audited value (a standard table)
    QString wholeKey;
};

// What a probe found: each row's values, made into JSON only when the row changed.
struct Side {
    QStringList names;                // of the columns, as the trail keeps them
    QMap<QString, QVariantList> rows; // identity -> values
    QJsonArray whole;
};

QString columnText(const QJsonValue& v)
{
    if (v.isDouble()) {
        return values::numberText(v.toDouble());
    }
    return v.toString();
}

QString jsonText(const QJsonArray& rows)
{
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

Probe byKey(const QString& table, const QString& column, const QVariant& key)
{
    return Probe{table, column + QStringLiteral(" = ?"), {key}, {column}, {}, false, {}};
}

// A text from a call's arguments as the trail can keep it: storable, within its column.
QString fitted(const QString& text, int size)
{
    QString out = QStringLiteral(""); // an empty text, not a null
    for (QChar c : text.left(size)) {
        out += (c.isNull() || c.isSurrogate()) ? QChar(QChar::ReplacementCharacter) : c;
    }
    return out;
}

void insertAuditRow(Database& db, const QString& when, const UserAccess& user, const QString& method,
                    const QString& rowTable, const QString& rowKey, const QString& rowCompany, const QString& operation,
                    const QString& before, const QString& after)
{
    const QString table = fitted(rowTable, 30);
    const QString key = fitted(rowKey, 60);
    // Only a company code as stored; what a call merely named may be anything.
    const QString company = rowCompany.size() <= 2 ? fitted(rowCompany, 2) : QString();
    db.run(QStringLiteral("INSERT INTO AUDITORIA (DTREGISTRO, NMUSUARIO, DSENDERECO, NMMETODO, NMTABELA, DSCHAVE, "
                          "CDEMPRESA, DSOPERACAO, DSVALORANTIGO, DSVALORNOVO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {when, user.shownName(), user.address.isNull() ? QString() : user.address.toString(), method, table, key,
            company.isEmpty() ? QVariant() : QVariant(company), operation, before, after});
}

QJsonValue jsonValue(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) {
        return QJsonValue(QJsonValue::Null);
    }
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        return v.toString();
    }
    return v.toDouble();
}

// Column names as the trail keeps them: PostgreSQL reports unquoted names in lower case.
QStringList columnNames(const QSqlRecord& record)
{
    QStringList names;
    for (int i = 0; i < record.count(); ++i) {
        names << record.fieldName(i).toUpper();
    }
    return names;
}

// The current row of a query, its columns named once for all rows (a record per row costs
// more than the row's values).
QVariantList currentValues(const QSqlQuery& q, QStringList& names)
{
    if (names.isEmpty()) {
        names = columnNames(q.record());
    }
    QVariantList values;
    values.reserve(names.size());
    for (int i = 0; i < names.size(); ++i) {
        values << q.value(i);
    }
    return values;
}

QJsonObject objectOf(const QStringList& names, const QVariantList& values)
{
    QJsonObject out;
    for (int i = 0; i < names.size(); ++i) {
        out.insert(names.at(i), jsonValue(values.value(i)));
    }
    return out;
}

// Equal as the trail writes them.
bool sameValues(const QVariantList& a, const QVariantList& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (int i = 0; i < a.size(); ++i) {
        if (jsonValue(a.at(i)) != jsonValue(b.at(i))) {
            return false;
        }
    }
    return true;
}

// The row's key as the trail shows it: the columns' texts joined by '/'.
QString identityOf(const QStringList& names, const QVariantList& values, const QStringList& columns)
{
    QStringList parts;
    for (const QString& c : columns) {
        parts << columnText(jsonValue(values.value(names.indexOf(c))));
    }
    return parts.join(QLatin1Char('/'));
}

QString companyOf(const QStringList& names, const QVariantList& values)
{
    return jsonValue(values.value(names.indexOf(QStringLiteral("CDEMPRESA")))).toString();
}

void appendJsonNumber(QString& out, double d)
{
    if (!std::isfinite(d)) {
        out += QLatin1String("null");
        return;
    }
    // Whole numbers a double holds exactly are written as integers.
    constexpr double kExact = 9007199254740992.0; // 2^53
    if (std::trunc(d) == d && std::fabs(d) <= kExact) {
        out += QString::number(static_cast<qint64>(d));
    } else {
        out += QString::fromLatin1(QByteArray::number(d, 'g', QLocale::FloatingPointShortest));
    }
}

void appendJsonString(QString& out, const QString& text)
{
    const auto escaped = [&out](char16_t u) {
        static const char hex[] = "0123456789abcdef";
        out += QLatin1String("\\u");
        for (int shift = 12; shift >= 0; shift -= 4) {
            out += QLatin1Char(hex[(u >> shift) & 0xf]);
        }
    };
    out += QLatin1Char('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (c.isSurrogate()) {
            escaped(u);
        } else if (u == u'"' || u == u'\\') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u >= 0x20) {
            out += c;
        } else if (u == u'\b') {
            out += QLatin1String("\\b");
        } else if (u == u'\f') {
            out += QLatin1String("\\f");
        } else if (u == u'\n') {
            out += QLatin1String("\\n");
        } else if (u == u'\r') {
            out += QLatin1String("\\r");
        } else if (u == u'\t') {
            out += QLatin1String("\\t");
        } else {
            escaped(u);
        }
    }
    out += QLatin1Char('"');
}

} // namespace

QString Audit::rowJson(const QStringList& names, const QVariantList& values)
{
    std::vector<int> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return names.at(a) < names.at(b); });
    QString out;
    out.reserve(32 * names.size());
    out += QLatin1Char('{');
    for (int i : order) {
        if (out.size() > 1) {
            out += QLatin1Char(',');
        }
        appendJsonString(out, names.at(i));
        out += QLatin1Char(':');
        const QJsonValue v = jsonValue(values.value(i));
        if (v.isString()) {
            appendJsonString(out, v.toString());
        } else if (v.isDouble()) {
            appendJsonNumber(out, v.toDouble());
        } else {
            out += QLatin1String("null");
        }
    }
    out += QLatin1Char('}');
    return out;
}

QJsonObject Audit::rowObject(const QSqlRecord& record)
{
    QVariantList values;
    for (int i = 0; i < record.count(); ++i) {
        values << record.value(i);
    }
    return objectOf(columnNames(record), values);
}

QString Audit::now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

struct AuditScope::Impl {
    Database& db;
    QString method;
    QList<Probe> probes;
    QList<Side> before;
    // A Part B call or a table import is recorded even when it changed nothing.
    QString callTable;
    QString callKey;
    QString callCompany;

    Impl(Database& d, const QString& m) : db(d), method(m) {}

    Side read(const Probe& p, bool lock)
    {
        Side side;
        QSqlQuery& q = db.run(
            QStringLiteral("SELECT * FROM %1 WHERE %2%3").arg(p.table, p.where, lock ? db.forUpdate() : QString()),
            p.binds);
        while (q.next()) {
            const QVariantList values = currentValues(q, side.names);
            if (p.whole) {
                side.whole.append(objectOf(side.names, values));
            } else {
                side.rows.insert(identityOf(side.names, values, p.identity), values);
            }
        }
        q.finish();
        return side;
    }

    void addDeltaProbes(const classlib::TDelta& delta)
    {
        const TableLayout& layout = table == RowKind::Adjustment ? layouts::adjustments()
                                    : table == RowKind::Line     ? layouts::accountLines()
                                                                 : layouts::linkedEntries();
        const QString& key = layout.key;
        const int field = delta.fieldIndex(key);
        if (field < 0) {
            return;
        }
        QList<double> keys;
        QSet<double> deleted; // only a deleted row takes the rows that hang on it along
        for (const classlib::TDeltaRow& row : delta.rows()) {
            for (const classlib::TRow* values : {&row.oldValues, &row.newValues}) {
                if (field < values->size()) {
                    if (const auto k = values::number(values->at(field)); k && !keys.contains(*k)) {
                        keys << *k;
                    }
                }
            }
            if (row.op == classlib::TDeltaRow::Op::Delete && field < row.oldValues.size()) {
                if (const auto k = values::number(row.oldValues.at(field))) {
                    deleted.insert(*k);
                }
            }
        }
        if (table == RowKind::Adjustment) {
            // Every written adjustment rewrites its movement and the balances it touches: the
            // lock comes first, as the Part B methods take it, so the order is always the same.
            db.lockForWriting(QStringLiteral("SALDOPARTEB"));
            addSentAccounts(delta);
        }
        for (double k : keys) {
            if (table == RowKind::Adjustment) {
                probes << byKey(QStringLiteral("LANCPARTEA"), key, k);
                if (deleted.contains(k)) {
                    addLinesOfAdjustment(k);
                }
                addMovement(k);
            } else if (table == RowKind::Line) {
                probes << byKey(QStringLiteral("CONTASLANCPARTEA"), key, k);
                if (deleted.contains(k)) {
                    probes << byKey(QStringLiteral("LANCCONTLALUR"), QStringLiteral("NRSEQCONTLALURA"), k);
                    probes.last().identity = {QStringLiteral("NRSEQLANCLALURA")};
                }
            } else {
                probes << byKey(QStringLiteral("LANCCONTLALUR"), key, k);
            }
        }
    }

    void addLinesOfAdjustment(double k)
    {
        Probe lines = byKey(QStringLiteral("CONTASLANCPARTEA"), QStringLiteral("NRSEQLALURA"), k);
        lines.identity = {QStringLiteral("NRSEQCONTLALURA")};
        probes << lines;
        probes << Probe{
            QStringLiteral("LANCCONTLALUR"),
            QStringLiteral("NRSEQCONTLALURA IN (SELECT NRSEQCONTLALURA FROM CONTASLANCPARTEA WHERE NRSEQLALURA = ?)"),
            {k},
            {QStringLiteral("NRSEQLANCLALURA")},
            {},
            false,
            {}};
    }

    // The adjustment's movement and the balances its old and new account hold.
    void addMovement(double k)
    {
        probes << byKey(QStringLiteral("MOVPARTEB"), QStringLiteral("NRSEQLALURA"), k);
        QSet<QPair<QString, QString>> accounts;
        for (const QString& sql :
             {QStringLiteral("SELECT CDEMPRESA, CDCONTCTBLB FROM MOVPARTEB WHERE NRSEQLALURA = ?"),
              QStringLiteral("SELECT CDEMPRESA, CDCONTCTBLB FROM LANCPARTEA WHERE NRSEQLALURA = ?")}) {
            QSqlQuery& q = db.run(sql, {k});
            while (q.next()) {
                const QString account = q.value(1).toString().trimmed();
                if (!account.isEmpty()) {
                    accounts.insert({q.value(0).toString(), account});
                }
            }
            q.finish();
        }
        for (const auto& a : accounts) {
            addBalances(a.first, a.second);
        }
    }

    // The Part B accounts a change set names: a new account's balance changes too.
    void addSentAccounts(const classlib::TDelta& delta)
    {
        const int company = delta.fieldIndex(QStringLiteral("CDEMPRESA"));
        const int account = delta.fieldIndex(QStringLiteral("CDCONTCTBLB"));
        if (company < 0 || account < 0) {
            return;
        }
        for (const classlib::TDeltaRow& row : delta.rows()) {
            for (const classlib::TRow* values : {&row.oldValues, &row.newValues}) {
                if (qMax(company, account) < values->size() && values::isText(values->at(company))
                    && values::isText(values->at(account))) {
                    addBalances(values->at(company).toString(), values->at(account).toString().trimmed());
                }
            }
        }
    }

    void addBalances(const QString& company, const QString& account)
    {
        if (account.isEmpty() || !values::isStorable(company) || !values::isStorable(account)
            || balances.contains({company, account})) {
            return;
        }
        balances.insert({company, account});
        probes << Probe{QStringLiteral("SALDOPARTEB"),
                        QStringLiteral("CDEMPRESA = ? AND CDCONTCTBLB = ?"),
                        {company, account},
                        {QStringLiteral("CDEMPRESA"), QStringLiteral("CDCONTCTBLB"), QStringLiteral("IDTRIBUTO")},
                        {QStringLiteral("CDCONTCTBLB"), QStringLiteral("IDTRIBUTO")},
                        false,
                        {}};
    }
    QSet<QPair<QString, QString>> balances;

    void addProbes(const AuditRule& rule, const QVariantList& args)
    {
        const auto numberArg = [&](int i) { return i < args.size() ? values::number(args.at(i)) : std::nullopt; };
        switch (rule.kind) {
        case AuditRule::None:
            break;
        case AuditRule::ChangeSet:
            if (!args.isEmpty() && args.at(0).metaType() == QMetaType::fromType<classlib::TDelta>()) {
                table = rule.table;
                addDeltaProbes(args.at(0).value<classlib::TDelta>());
            }
            break;
        case AuditRule::AdjustmentDeletion:
            if (const auto k = numberArg(0)) {
                addLinesOfAdjustment(*k);
            }
            break;
        case AuditRule::LineEntriesDeletion:
            if (const auto k = numberArg(0)) {
                probes << byKey(QStringLiteral("LANCCONTLALUR"), QStringLiteral("NRSEQCONTLALURA"), *k);
                probes.last().identity = {QStringLiteral("NRSEQLANCLALURA")};
            }
            break;
        case AuditRule::StandardTable: {
            const QString selector = args.value(1).toString();
            const QString tax = selector == QLatin1String("0")   ? QStringLiteral("I")
                                : selector == QLatin1String("1") ? QStringLiteral("C")
                                                                 : QString();
            if (!tax.isEmpty()) {
                callTable = QStringLiteral("TABELAPADRAO");
                callKey = tax;
                probes << Probe{QStringLiteral("TABELAPADRAO"),
                                QStringLiteral("IDTRIBUTO = ? ORDER BY LINHA"),
                                {tax},
                                {},
                                {},
                                true,
                                tax};
            }
            break;
        }
        case AuditRule::PartBMovement:
            db.lockForWriting(QStringLiteral("SALDOPARTEB"));
            if (const auto k = numberArg(1)) {
                addMovement(*k);
                callTable = QStringLiteral("MOVPARTEB");
                callKey = values::numberText(*k);
                callCompany = args.value(0).toString();
            }
            break;
        case AuditRule::PartBBalance: {
            db.lockForWriting(QStringLiteral("SALDOPARTEB"));
            const QString account = args.value(3).toString().trimmed();
            if (values::isText(args.value(0)) && values::isStorable(args.value(0).toString())
                && values::isStorable(account) && !account.isEmpty()) {
                addBalances(args.value(0).toString(), account);
            }
            callTable = QStringLiteral("SALDOPARTEB");
            callKey = account;
            callCompany = args.value(0).toString();
            break;
        }
        case AuditRule::EcdImport:
            // Only the last piece changes the books: it replaces the company's row of the book.
            if (values::isText(args.value(0)) && values::isStorable(args.value(0).toString())) {
                probes << Probe{QStringLiteral("ESCRITURACAO"),
                                QStringLiteral("CDEMPRESA = ?"),
                                {args.value(0).toString()},
                                {QStringLiteral("CDEMPRESA"), QStringLiteral("DTINICIO")},
                                {QStringLiteral("CDEMPRESA"), QStringLiteral("DTINICIO")},
                                false,
                                {}};
            }
            break;
        case AuditRule::LossRecord: {
            // Where the Part B register exists: the accounts and movements of the company's tax.
            const QString company = args.value(0).toString();
            const QString tax = args.value(3).toString();
            if (values::isText(args.value(0)) && values::isStorable(company) && values::isText(args.value(3))
                && values::isStorable(tax) && lucro::ProfitReader::hasTable(db.handle(), QStringLiteral("LANCPARTEB"))
                && lucro::ProfitReader::hasTable(db.handle(), QStringLiteral("CONTAPARTEB"))) {
                probes << Probe{QStringLiteral("CONTAPARTEB"),
                                QStringLiteral("CDEMPRESA = ? AND IDTRIBUTO = ?"),
                                {company, tax},
                                {QStringLiteral("CDCONTCTBLB"), QStringLiteral("IDTRIBUTO")},
                                {},
                                false,
                                {}};
                probes << Probe{QStringLiteral("LANCPARTEB"),
                                QStringLiteral("CDEMPRESA = ? AND IDTRIBUTO = ?"),
                                {company, tax},
                                {QStringLiteral("NRSEQLANCPARTEB")},
                                {},
                                false,
                                {}};
            }
            callTable = QStringLiteral("LANCPARTEB");
            callKey = args.value(2).toString();
            callCompany = company;
            break;
        }
        case AuditRule::TypedProfit: {
            const QString company = args.value(0).toString();
            const auto year = numberArg(1);
            if (values::isText(args.value(0)) && values::isStorable(company) && year && values::isText(args.value(2))
                && values::isStorable(args.value(2).toString()) && values::isText(args.value(3))
                && values::isStorable(args.value(3).toString())) {
                probes << Probe{QStringLiteral("LUCROCONTABIL"),
                                QStringLiteral("CDEMPRESA = ? AND NRANO = ? AND IDPERIODO = ? AND IDTRIBUTO = ?"),
                                {company, *year, args.value(2).toString(), args.value(3).toString()},
                                {QStringLiteral("NRANO"), QStringLiteral("IDPERIODO"), QStringLiteral("IDTRIBUTO")},
                                {},
                                false,
                                {}};
                callTable = QStringLiteral("LUCROCONTABIL");
                callKey = QStringLiteral("%1 %2 %3")
                              .arg(values::numberText(*year), args.value(2).toString(), args.value(3).toString());
                callCompany = company;
            }
            break;
        }
        case AuditRule::Draw: {
            Probe p = byKey(QStringLiteral("SEQUENCIA"), QStringLiteral("NMSEQUENCIA"), rule.sequence);
            p.shownKey = {QStringLiteral("NRULTIMO")}; // the number handed out
            probes << p;
            break;
        }
        }
    }
    RowKind table = RowKind::None; // of a change set
};

AuditScope::AuditScope(Database& db, const RemoteMethod& method, const QVariantList& args)
    : d(std::make_unique<Impl>(db, method.name))
{
    d->addProbes(method.audit, args);
    for (const Probe& p : d->probes) {
        d->before << d->read(p, true);
    }
}

AuditScope::~AuditScope() = default;

void AuditScope::record(const UserAccess& user)
{
    const QString when = Audit::now();
    QSet<QString> written; // probes may overlap (an entry seen through its line and itself)
    bool any = false;
    for (int i = 0; i < d->probes.size(); ++i) {
        const Probe& p = d->probes.at(i);
        const Side& was = d->before.at(i);
        const Side is = d->read(p, false);
        if (p.whole) {
            if (was.whole != is.whole) {
                any = true;
                insertAuditRow(d->db, when, user, d->method, p.table, p.wholeKey, QString(),
                               was.whole.isEmpty() ? kInsert : kUpdate, jsonText(was.whole), jsonText(is.whole));
            }
            continue;
        }
        QStringList keys = was.rows.keys();
        for (const QString& k : is.rows.keys()) {
            if (!was.rows.contains(k)) {
                keys << k;
            }
        }
        for (const QString& k : keys) {
            const bool had = was.rows.contains(k);
            const bool has = is.rows.contains(k);
            if (had && has && sameValues(was.rows.value(k), is.rows.value(k))) {
                continue;
            }
            if (written.contains(p.table + QLatin1Char('\n') + k)) {
                continue;
            }
            written.insert(p.table + QLatin1Char('\n') + k);
            any = true;
            const Side& shownSide = has ? is : was;
            const QVariantList& shown = shownSide.rows.value(k);
            insertAuditRow(d->db, when, user, d->method, p.table,
                           identityOf(shownSide.names, shown, p.shownKey.isEmpty() ? p.identity : p.shownKey),
                           companyOf(shownSide.names, shown),
                           !had   ? kInsert
                           : !has ? kDelete
                                  : kUpdate,
                           had ? Audit::rowJson(was.names, was.rows.value(k)) : QString(),
                           has ? Audit::rowJson(is.names, is.rows.value(k)) : QString());
        }
    }
    if (!any && !d->callTable.isEmpty()) {
        insertAuditRow(d->db, when, user, d->method, d->callTable, d->callKey, d->callCompany, kUnchanged, QString(),
                       QString());
    }
}

int Audit::recordUnaudited(Database& db, const QString& method)
{
    UserAccess system;
    system.name = QStringLiteral("(sistema)");
    const QString when = now();
    int count = 0;
    const struct {
        const char* table;
        const char* key;
    } tables[] = {
        {"LANCPARTEA", "NRSEQLALURA"}, {"CONTASLANCPARTEA", "NRSEQCONTLALURA"}, {"LANCCONTLALUR", "NRSEQLANCLALURA"}};
    Transaction t(db, true);
    for (const auto& tb : tables) {
        const QString table = QString::fromLatin1(tb.table);
        const QString key = QString::fromLatin1(tb.key);
        QSet<QString> audited;
        {
            QSqlQuery& q = db.run(QStringLiteral("SELECT DISTINCT DSCHAVE FROM AUDITORIA WHERE NMTABELA = ?"), {table});
            while (q.next()) {
                audited.insert(q.value(0).toString());
            }
            q.finish();
        }
        QStringList names;
        QList<QVariantList> missing;
        {
            QSqlQuery& q = db.run(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, key));
            while (q.next()) {
                const QVariantList row = currentValues(q, names);
                if (!audited.contains(identityOf(names, row, {key}))) {
                    missing << row;
                }
            }
            q.finish();
        }
        for (const QVariantList& row : missing) {
            insertAuditRow(db, when, system, method, table, identityOf(names, row, {key}), companyOf(names, row),
                           kInsert, QString(), Audit::rowJson(names, row));
            ++count;
        }
    }
    t.commit();
    return count;
}

void Audit::recordEcdImport(Database& db, const UserAccess& user, const QString& method, const EcdImportResult& r,
                            const QString& fileName)
{
    const QString from = r.header.start.toString(QStringLiteral("dd/MM/yyyy"));
    const QString to = r.header.end.toString(QStringLiteral("dd/MM/yyyy"));
    const QStringList names{QStringLiteral("NMARQUIVO"),         QStringLiteral("CDEMPRESA"),
                            QStringLiteral("NMEMPRESA"),         QStringLiteral("NRCNPJ"),
                            QStringLiteral("DTINICIO"),          QStringLiteral("DTFIM"),
                            QStringLiteral("IDESCRITURACAO"),    QStringLiteral("NRLEIAUTE"),
                            QStringLiteral("NRCONTAS"),          QStringLiteral("NRLANCAMENTOS"),
                            QStringLiteral("NRPARTIDAS"),        QStringLiteral("NRSALDOS"),
                            QStringLiteral("NRSALDOSRESULTADO"), QStringLiteral("NRVINCULOSALTERADOS")};
    const QVariantList values{fileName,
                              r.company,
                              r.header.name,
                              r.header.cnpj,
                              from,
                              to,
                              r.header.bookType,
                              r.header.layout,
                              r.accounts,
                              r.entries,
                              r.entryLines,
                              r.balances,
                              r.resultBalances,
                              qint64(r.changedLinks.size())};
    insertAuditRow(db, now(), user, method, QStringLiteral("ESCRITURACAO"),
                   r.company + QLatin1Char(' ') + from + QLatin1Char('-') + to, r.company, QStringLiteral("importação"),
                   QString(), rowJson(names, values));
}

QStringList Audit::print(Database& db, const AuditFilter& filter)
{
    QString sql = QStringLiteral("SELECT DTREGISTRO, NMUSUARIO, DSENDERECO, NMMETODO, NMTABELA, DSCHAVE, CDEMPRESA, "
                                 "DSOPERACAO, DSVALORANTIGO, DSVALORNOVO FROM AUDITORIA WHERE 1 = 1");
    QVariantList binds;
    if (!filter.company.isEmpty()) {
        sql += QStringLiteral(" AND CDEMPRESA = ?");
        binds << filter.company;
    }
    if (!filter.since.isEmpty()) {
        sql += QStringLiteral(" AND DTREGISTRO >= ?");
        binds << filter.since;
    }
    if (!filter.key.isEmpty()) {
        sql += QStringLiteral(" AND DSCHAVE = ?");
        binds << filter.key;
    }
    sql += QStringLiteral(" ORDER BY NRSEQAUDITORIA");
    QStringList out{QStringLiteral("data\tusuário\tendereço\tmétodo\ttabela\tchave\tempresa\toperação\tantes\tdepois")};
    Transaction t(db, false);
    QSqlQuery& q = db.run(sql, binds);
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < 10; ++i) {
            cells << q.value(i).toString();
        }
        out << cells.join(QLatin1Char('\t'));
    }
    q.finish();
    t.commit();
    return out;
}

void Audit::check(Database& db, QStringList& out)
{
    Transaction t(db, false);
    QHash<QString, QString> last; // key -> new values of its latest audit row
    {
        QSqlQuery& q = db.run(QStringLiteral("SELECT DSCHAVE, DSVALORNOVO FROM AUDITORIA WHERE NMTABELA = 'LANCPARTEA' "
                                             "ORDER BY NRSEQAUDITORIA"));
        while (q.next()) {
            last.insert(q.value(0).toString(), q.value(1).toString());
        }
        q.finish();
    }
    QSqlQuery& q = db.run(QStringLiteral("SELECT * FROM LANCPARTEA ORDER BY NRSEQLALURA"));
    QStringList names;
    while (q.next()) {
        const QVariantList row = currentValues(q, names);
        const QString key = identityOf(names, row, {QStringLiteral("NRSEQLALURA")});
        const auto it = last.constFind(key);
        if (it == last.constEnd()) {
            out << QStringLiteral("Lançamento %1 sem registro na auditoria.").arg(key);
        } else if (QJsonDocument::fromJson(it->toUtf8()).object() != objectOf(names, row)) {
            out << QStringLiteral("Lançamento %1 difere do último registro da auditoria.").arg(key);
        }
    }
    q.finish();
    t.commit();
}

QStringList Audit::schema(bool postgres)
{
    const QString id = postgres ? QStringLiteral("NRSEQAUDITORIA BIGSERIAL PRIMARY KEY")
                                : QStringLiteral("NRSEQAUDITORIA INTEGER PRIMARY KEY AUTOINCREMENT");
    return {
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS USUARIO (NMUSUARIO VARCHAR(40) NOT NULL PRIMARY KEY, DSSENHA VARCHAR(200) NOT NULL, "
            "DSEMPRESAS VARCHAR(400) NOT NULL, IDSOMENTELEITURA CHAR(1) NOT NULL)"),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS AUDITORIA (%1, DTREGISTRO VARCHAR(23) NOT NULL, NMUSUARIO VARCHAR(40) NOT NULL, "
            "DSENDERECO VARCHAR(64), NMMETODO VARCHAR(40) NOT NULL, NMTABELA VARCHAR(30) NOT NULL, "
            "DSCHAVE VARCHAR(60) NOT NULL, CDEMPRESA VARCHAR(2), DSOPERACAO VARCHAR(20) NOT NULL, "
            "DSVALORANTIGO TEXT, DSVALORNOVO TEXT)")
            .arg(id),
        QStringLiteral("CREATE INDEX IF NOT EXISTS IX_AUDITORIA_CHAVE ON AUDITORIA (NMTABELA, DSCHAVE)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS IX_AUDITORIA_EMPRESA ON AUDITORIA (CDEMPRESA, DTREGISTRO)"),
    };
}

} // namespace server
