/*
 * Writes the audit trail: for each audited call, the rows it inserted, changed or deleted, with
 * their old and new values as JSON. An AuditScope attaches a journal to the database and reads the
 * rows the call may touch; the method then runs, and record() compares both sources with the new
 * state and inserts into AUDITORIA. The journal holds rows reported as they are written, the
 * probes find rows by reading them before and after. Scope, method and record() must therefore
 * come in that order. The rest prints the trail, checks it against the stored adjustments, fills
 * gaps and gives the statements that create or reshape its table.
 */
#include "Audit.h"

#include "EcdImport.h"

#include "Database.h"
#include "Layouts.h"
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
#include <cstdio>
#include <limits>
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
    // Must be unique among the rows the probe finds: the joined texts are the map key in
    // Side::rows, and two rows with the same identity would leave only the last.
    QStringList identity; // columns that tell the rows apart
    QStringList shownKey; // columns of the audit key (default: identity)
    // With this set, identity and shownKey are not used; the audit row takes its key from
    // wholeKey.
    bool whole = false;   // the rows together are one audited value (a standard table)
    QString wholeKey;
};

// What a probe found: each row's values, made into JSON only when the row changed.
struct Side {
    QStringList names;                // of the columns, as the trail keeps them
    QMap<QString, QVariantList> rows; // identity -> values
    // Filled only for a whole probe, in the order of the query. The arrays are compared as they
    // stand, so the statement needs a fixed ORDER BY.
    QJsonArray whole;
};

QString columnText(const QJsonValue& v)
{
    // A null comes out as an empty text, so a key with a null column still keeps its place between
    // the slashes.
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
    // The filter column doubles as the identity. A caller that searches by a parent's number must
    // replace the identity with the row's own key, or all rows found would share one map entry.
    return Probe{table, column + QStringLiteral(" = ?"), {key}, {column}, {}, false, {}};
}

// A text from a call's arguments as the trail can keep it: storable, within its column.
QString fitted(const QString& text, int size)
{
    // The cut comes first and may split a surrogate pair; the test below sees the half that is
    // left. Replacement is one unit for one, so the result never grows past the size.
    const QString cut = text.left(size);
    if (std::none_of(cut.begin(), cut.end(), [](QChar c) { return c.isNull() || c.isSurrogate(); })) {
        return cut.isNull() ? QStringLiteral("") : cut; // an empty text, not a null
    }
    QString out = QStringLiteral("");
    for (QChar c : cut) {
        out += (c.isNull() || c.isSurrogate()) ? QChar(QChar::ReplacementCharacter) : c;
    }
    return out;
}

void insertAuditRow(Database& db, const QString& when, const UserAccess& user, const QString& method,
                    const QString& rowTable, const QString& rowKey, const QString& rowCompany, const QString& operation,
                    const QString& before, const QString& after)
{
    // The sizes passed to fitted() are the column widths in schema(): 30 for NMTABELA, 60 for
    // DSCHAVE, 2 for CDEMPRESA. They must change together.
    const QString table = fitted(rowTable, 30);
    const QString key = fitted(rowKey, 60);
    // Only a company code as stored; what a call merely named may be anything.
    const QString company = rowCompany.size() <= 2 ? fitted(rowCompany, 2) : QString();
    // The time is passed in, so all rows of one call carry the same stamp. NRSEQAUDITORIA is left
    // to the database and gives the order of writing.
    db.run(QStringLiteral("INSERT INTO AUDITORIA (DTREGISTRO, NMUSUARIO, DSENDERECO, NMMETODO, NMTABELA, DSCHAVE, "
                          "CDEMPRESA, DSOPERACAO, DSVALORANTIGO, DSVALORNOVO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {when, user.shownName(), user.address.isNull() ? QString() : user.address.toString(), method, table, key,
            company.isEmpty() ? QVariant() : QVariant(company), operation, before, after});
}

QJsonValue jsonValue(const QVariant& v)
{
    // Only three forms reach the trail: null, text and number. sameValue() and rowJson() repeat
    // this split and must follow any change here, or a comparison would disagree with what is
    // written.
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
QVariantList currentValues(const Statement& q, QStringList& names)
{
    // The list belongs to one statement. Passing a list already filled from another table would
    // pair the values with the wrong columns.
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
    // A value missing at the end of the list becomes null. QJsonObject orders its keys itself, so
    // two objects compare equal whatever the order of the columns.
    for (int i = 0; i < names.size(); ++i) {
        out.insert(names.at(i), jsonValue(values.value(i)));
    }
    return out;
}

// Equal as the trail writes them (as jsonValue() makes them, without the JSON values).
bool sameValue(const QVariant& a, const QVariant& b)
{
    // Kinds: 0 null, 1 text, 2 number. Values of different kinds differ, so null is not equal to
    // an empty text nor to 0, and the text 5 is not equal to the number 5.
    const auto kind = [](const QVariant& v) {
        if (v.isNull() || !v.isValid()) {
            return 0;
        }
        return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray ? 1 : 2;
    };
    const int k = kind(a);
    if (k != kind(b)) {
        return false;
    }
    if (k == 1) {
        // Compares the strings in place; toString() would make a QString of each side for every
        // column of every row.
        if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
            return *static_cast<const QString*>(a.constData()) == *static_cast<const QString*>(b.constData());
        }
        return a.toString() == b.toString();
    }
    // Two nulls are equal. Numbers are compared as doubles, so an integer 2 and a double 2.0 count
    // as unchanged, just as both are written as 2.
    return k == 0 || a.toDouble() == b.toDouble();
}

bool sameValues(const QVariantList& a, const QVariantList& b)
{
    // A different number of columns counts as a change; the loop below can then index both lists.
    if (a.size() != b.size()) {
        return false;
    }
    for (int i = 0; i < a.size(); ++i) {
        if (!sameValue(a.at(i), b.at(i))) {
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
    // A table without CDEMPRESA gives an empty text here, which insertAuditRow() stores as null.
    return jsonValue(values.value(names.indexOf(QStringLiteral("CDEMPRESA")))).toString();
}

// The columns that tell a table's rows apart, and those its audit key shows.
struct TableKey {
    QStringList identity;
    QStringList shown;
};

// A table reported to the journal needs its entry here. An unlisted one gets empty column lists,
// so its rows would all have the same empty identity and merge into one journal entry.
const TableKey& tableKey(const QString& table)
{
    static const QHash<QString, TableKey> keys{
        {QStringLiteral("LANCPARTEA"), {{QStringLiteral("NRSEQLALURA")}, {QStringLiteral("NRSEQLALURA")}}},
        {QStringLiteral("CONTASLANCPARTEA"),
         {{QStringLiteral("NRSEQCONTLALURA")}, {QStringLiteral("NRSEQCONTLALURA")}}},
        {QStringLiteral("LANCCONTLALUR"), {{QStringLiteral("NRSEQLANCLALURA")}, {QStringLiteral("NRSEQLANCLALURA")}}},
        {QStringLiteral("MOVPARTEB"), {{QStringLiteral("NRSEQLALURA")}, {QStringLiteral("NRSEQLALURA")}}},
        {QStringLiteral("SALDOPARTEB"),
         {{QStringLiteral("CDEMPRESA"), QStringLiteral("CDCONTCTBLB"), QStringLiteral("IDTRIBUTO")},
          {QStringLiteral("CDCONTCTBLB"), QStringLiteral("IDTRIBUTO")}}},
        // A draw shows the number handed out.
        {QStringLiteral("SEQUENCIA"), {{QStringLiteral("NMSEQUENCIA")}, {QStringLiteral("NRULTIMO")}}},
    };
    static const TableKey none;
    const auto it = keys.constFind(table);
    return it == keys.constEnd() ? none : *it;
}

void appendJsonNumber(QString& out, double d)
{
    // JSON has no form for infinity or NaN, so they are written as null.
    if (!std::isfinite(d)) {
        out += QLatin1String("null");
        return;
    }
    // Whole numbers a double holds exactly are written as integers.
    constexpr double kExact = 9007199254740992.0; // 2^53
    // 1500.0 becomes 1500 and 0.1 stays 0.1. The limit also keeps the cast to qint64 in range; a
    // whole number above it, such as 1e20, takes the other branch.
    if (std::trunc(d) == d && std::fabs(d) <= kExact) {
        out += QString::number(static_cast<qint64>(d));
    } else {
        // The shortest digits that read back as the same double, so nothing is lost when the trail
        // is parsed again.
        out += QString::fromLatin1(QByteArray::number(d, 'g', QLocale::FloatingPointShortest));
    }
}

void appendJsonString(QString& out, const QString& text)
{
    const auto escaped = [&out](char16_t u) {
        static const char hex[] = "0123456789abcdef";
        out += QLatin1String("\\u");
        // Takes four bits at a time from the top, giving four digits: 0x1f comes out as 001f.
        for (int shift = 12; shift >= 0; shift -= 4) {
            out += QLatin1Char(hex[(u >> shift) & 0xf]);
        }
    };
    out += QLatin1Char('"');
    // Plain characters are copied as runs, not one by one. In a"b the quote at index 1 first
    // writes the run a, moves the start to 2 and adds the escaped quote; the line after the loop
    // writes b.
    qsizetype plain = 0; // start of the run of characters written as they are
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u >= 0x20 && u != u'"' && u != u'\\' && !c.isSurrogate()) {
            continue;
        }
        out += QStringView(text).mid(plain, i - plain);
        plain = i + 1;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // A complete surrogate pair is copied as it is. The start moves past both halves
            // before i steps onto the second, so the low half is neither written twice nor seen as
            // a lone one.
            plain = i + 2;
            out += c;
            out += text.at(++i);
        } else if (c.isSurrogate()) {
            // Half a pair has no UTF-8 form and would be lost when the text is encoded, so it is
            // written as an escape.
            escaped(u);
        } else if (u == u'"' || u == u'\\') {
            out += QLatin1Char('\\');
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
    out += QStringView(text).mid(plain);
    out += QLatin1Char('"');
}

} // namespace

void AuditJournal::changed(const QString& table, const QStringList& names, const QVariantList* before,
                           const QVariantList* after)
{
    // At least one of before and after must be given. The new values name the row when there are
    // any, the old ones when it was deleted.
    const QVariantList& values = after ? *after : *before;
    const QString identity = identityOf(names, values, tableKey(table).identity);
    // The line feed keeps table and identity apart. record() builds the same text to recognise
    // rows that a probe finds too.
    const QString slot = table + QLatin1Char('\n') + identity;
    const auto it = m_index.constFind(slot);
    if (it == m_index.constEnd()) {
        m_index.insert(slot, m_entries.size());
        // The first report of a row fixes its old state; later ones replace only the new state.
        // Insert then update leaves one insertion with the last values, and delete then insert of
        // the same key leaves one change.
        m_entries.append(Entry{table, identity, names, before != nullptr, after != nullptr,
                               before ? *before : QVariantList(), after ? *after : QVariantList()});
        return;
    }
    // The column names of the first report stay, so every report of a row must list the same
    // columns in the same order.
    Entry& e = m_entries[*it];
    e.has = after != nullptr;
    e.after = after ? *after : QVariantList();
}

QString Audit::rowJson(const QStringList& names, const QVariantList& values)
{
    std::vector<int> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorting positions instead of names keeps each name with its value. Sorted keys make the text
    // independent of the order in which the database returns the columns.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return names.at(a) < names.at(b); });
    QString out;
    out.reserve(32 * names.size());
    out += QLatin1Char('{');
    for (int i : order) {
        // The opening brace is one character, so a longer text means a pair was already written
        // and a comma is due.
        if (out.size() > 1) {
            out += QLatin1Char(',');
        }
        appendJsonString(out, names.at(i));
        out += QLatin1Char(':');
        // As jsonValue() makes it, without the JSON value in between.
        const QVariant v = values.value(i);
        if (v.isNull() || !v.isValid()) {
            out += QLatin1String("null");
        } else if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
            appendJsonString(out, v.toString());
        } else {
            appendJsonNumber(out, v.toDouble());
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

// Gives local time in 23 characters, the width of DTREGISTRO. With the largest unit first, the
// order of the texts is the order of the times, which the filter in print() relies on.
QString Audit::now()
{
    // The local time's offset is looked up once a minute: looking it up for every call cost
    // more than the rest of the audit row.
    thread_local qint64 offsetCheckedAt = -1; // never (min() made the difference below overflow)
    thread_local qint64 offsetSeconds = 0;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // Each thread keeps its own offset, so no lock is needed. A change to or from summer time
    // shows up at most about a minute late.
    if (offsetCheckedAt < 0 || ms - offsetCheckedAt > 60000) {
        offsetSeconds = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
        offsetCheckedAt = ms;
    }
    // "yyyy-MM-ddTHH:mm:ss.zzz" written by hand: QDateTime's formatting parsed its pattern and
    // cost more than the audit row's insert.
    const qint64 local = ms + offsetSeconds * 1000;
    // Rounds down for times before 1970 too, where plain division would round toward zero. For
    // local = -1 the result is day -1, and inDay becomes 86399999, the last millisecond of that
    // day.
    const qint64 day = local >= 0 ? local / 86400000 : (local - 86399999) / 86400000;
    const qint64 inDay = local - day * 86400000;
    const QDate date = QDate::fromJulianDay(day + 2440588); // 1970-01-01
    char text[32];
    // The remainder within the day splits into the clock: 45296789 gives 12 hours, 34 minutes, 56
    // seconds and 789 milliseconds.
    const int n =
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", date.year(), date.month(), date.day(),
                      int(inDay / 3600000), int(inDay / 60000 % 60), int(inDay / 1000 % 60), int(inDay % 1000));
    return QString::fromLatin1(text, n);
}

struct AuditScope::Impl {
    Database& db;
    QString method;
    QList<Probe> probes;
    // Parallel to probes: the entry at i is what probes[i] found before the method ran. record()
    // pairs them by index.
    QList<Side> before;
    // The database holds a plain pointer to this, so it must be detached before the Impl is
    // destroyed.
    AuditJournal journal;
    // A Part B call or a table import is recorded even when it changed nothing.
    QString callTable;
    // Key and company for the row that record() writes when nothing changed. They have no effect
    // while callTable is empty.
    QString callKey;
    QString callCompany;

    Impl(Database& d, const QString& m) : db(d), method(m) {}

    Side read(const Probe& p, bool lock)
    {
        // Used for both readings of a probe. The lock text goes at the end of the statement, after
        // any ORDER BY that where carries. With no rows found, names stays empty too.
        Side side;
        Statement& q = db.run(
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

    // The change set's own rows, and the Part B movements and balances they move, come from the
    // journal; only what a deleted row takes along is probed.
    void addDeltaProbes(const classlib::TDelta& delta)
    {
        if (table == RowKind::Adjustment) {
            // Every written adjustment rewrites its movement and the balances it touches: the
            // lock comes first, as the Part B methods take it, so the order is always the same.
            db.lockForWriting(QStringLiteral("SALDOPARTEB"));
        }
        if (table != RowKind::Adjustment && table != RowKind::Line) {
            return; // an entry takes nothing along
        }
        const QString& key = table == RowKind::Adjustment ? layouts::adjustments().key : layouts::accountLines().key;
        const int field = delta.fieldIndex(key);
        // Without the key column in the change set there is no number to search by, so nothing is
        // probed.
        if (field < 0) {
            return;
        }
        QList<double> deleted;
        for (const classlib::TDeltaRow& row : delta.rows()) {
            // Only deletions matter here, and their number stands in the old values. The size test
            // covers a row that came without them.
            if (row.op == classlib::TDeltaRow::Op::Delete && field < row.oldValues.size()) {
                if (const auto k = values::number(row.oldValues.at(field)); k && !deleted.contains(*k)) {
                    deleted << *k;
                }
            }
        }
        for (double k : deleted) {
            // A deleted adjustment takes its lines and their entries along, a deleted line only
            // its entries.
            if (table == RowKind::Adjustment) {
                addLinesOfAdjustment(k);
            } else {
                probes << byKey(QStringLiteral("LANCCONTLALUR"), QStringLiteral("NRSEQCONTLALURA"), k);
                // The search was by the line's number, which all these entries share; their own
                // number tells them apart.
                probes.last().identity = {QStringLiteral("NRSEQLANCLALURA")};
            }
        }
    }

    void addLinesOfAdjustment(double k)
    {
        Probe lines = byKey(QStringLiteral("CONTASLANCPARTEA"), QStringLiteral("NRSEQLALURA"), k);
        lines.identity = {QStringLiteral("NRSEQCONTLALURA")};
        probes << lines;
        // Reaches the entries through their lines, so it must be read while the lines still exist.
        // When the call has deleted them, the second reading finds nothing and the entries are
        // recorded as deleted.
        probes << Probe{
            QStringLiteral("LANCCONTLALUR"),
            QStringLiteral("NRSEQCONTLALURA IN (SELECT NRSEQCONTLALURA FROM CONTASLANCPARTEA WHERE NRSEQLALURA = ?)"),
            {k},
            {QStringLiteral("NRSEQLANCLALURA")},
            {},
            false,
            {}};
    }

    // Part B's own register: the rows of the company (and tax) a call may write. Its calls name
    // the company first; the lock comes first, as the methods take it.
    bool addRegisterProbes(const QVariantList& args)
    {
        static const QStringList methods{QStringLiteral("setContaParteB"), QStringLiteral("ExcluiContaParteB"),
                                         QStringLiteral("setLancParteB"), QStringLiteral("ExcluiLancParteB"),
                                         QStringLiteral("CopiaSaldosParteB")};
        if (!methods.contains(method)) {
            return false;
        }
        const QString company = args.value(0).toString();
        // A company that is not text or cannot be stored matches no row, so no probe is made and
        // no lock taken.
        if (!values::isText(args.value(0)) || !values::isStorable(company)) {
            return true;
        }
        db.lockForWriting(QStringLiteral("CONTAPARTEB"));
        const QStringList accountKey{QStringLiteral("CDCONTCTBLB"), QStringLiteral("IDTRIBUTO")};
        const QStringList openingKey{QStringLiteral("CDCONTCTBLB"), QStringLiteral("IDTRIBUTO"),
                                     QStringLiteral("NRANO")};
        const QString text1 = args.value(1).toString();
        if (method == QLatin1String("setContaParteB") || method == QLatin1String("ExcluiContaParteB")) {
            const QString account = args.value(2).toString().trimmed();
            // Here the second argument is the tax and the third the account, the reverse of the
            // order in the condition below; the binds are arranged to match it.
            if (!values::isStorable(account) || !values::isStorable(text1)) {
                return true;
            }
            // Serves two tables. An account has opening balances for several years, so those rows
            // need NRANO in their identity, while the account itself does not.
            const QString where = QStringLiteral("CDEMPRESA = ? AND CDCONTCTBLB = ? AND IDTRIBUTO = ?");
            probes << Probe{QStringLiteral("CONTAPARTEB"), where, {company, account, text1}, accountKey, {}, false, {}};
            probes << Probe{
                QStringLiteral("SALDOINIPARTEB"), where, {company, account, text1}, openingKey, {}, false, {}};
        } else if (method == QLatin1String("CopiaSaldosParteB")) {
            const auto year = values::number(args.value(1));
            const QString tax = args.value(2).toString();
            if (!year || !values::isStorable(tax)) {
                return true;
            }
            // The copy goes into the year after the one given: for 2023 the rows of 2024 are read,
            // and the call's key ends in 2024.
            probes << Probe{QStringLiteral("SALDOINIPARTEB"),
                            QStringLiteral("CDEMPRESA = ? AND IDTRIBUTO = ? AND NRANO = ?"),
                            {company, tax, *year + 1},
                            openingKey,
                            {},
                            false,
                            {}};
            callTable = QStringLiteral("SALDOINIPARTEB");
            callKey = QStringLiteral("%1/%2").arg(tax, values::numberText(*year + 1));
            callCompany = company;
        } else {
            // A movement is found by its number, or, when new, among the company's.
            probes << Probe{QStringLiteral("LANCPARTEB"),
                            QStringLiteral("CDEMPRESA = ?"),
                            {company},
                            {QStringLiteral("NRSEQLANCPARTEB")},
                            {},
                            false,
                            {}};
        }
        return true;
    }

    void addProbes(const AuditRule& rule, const QVariantList& args)
    {
        // Gives no value for an argument that is absent or not a number. The cases below then
        // leave out the probe or key that needs it.
        const auto numberArg = [&](int i) { return i < args.size() ? values::number(args.at(i)) : std::nullopt; };
        switch (rule.kind) {
        case AuditRule::None:
            break;
        case AuditRule::PartBRegister:
            addRegisterProbes(args);
            break;
        case AuditRule::ChangeSet:
            // The type is tested first because value() gives an empty change set for any other
            // type.
            if (!args.isEmpty() && args.at(0).metaType() == QMetaType::fromType<classlib::TDelta>()) {
                // Must be set before addDeltaProbes(), which chooses its lock, key column and
                // probes by it.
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
                // The condition carries its own ORDER BY, which keeps both readings of the table
                // in the same order for the array comparison.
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
            // The movement and balances Part B rewrites come from the journal.
            db.lockForWriting(QStringLiteral("SALDOPARTEB"));
            if (const auto k = numberArg(1)) {
                callTable = QStringLiteral("MOVPARTEB");
                callKey = values::numberText(*k);
                callCompany = args.value(0).toString();
            }
            break;
        case AuditRule::PartBBalance:
            // The lock comes before the method runs, in the same place as for a Part B movement.
            // The account is the fourth argument, trimmed, and serves as the key when no balance
            // changed.
            db.lockForWriting(QStringLiteral("SALDOPARTEB"));
            callTable = QStringLiteral("SALDOPARTEB");
            callKey = args.value(3).toString().trimmed();
            callCompany = args.value(0).toString();
            break;
        case AuditRule::EcdImport:
            // Only the last piece changes the books: it replaces the company's row of the book.
            if (values::isText(args.value(0)) && values::isStorable(args.value(0).toString())) {
                // For the other pieces both readings are equal, and as callTable stays empty they
                // leave no audit row.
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
            // The accounts and movements of the company's tax.
            const QString company = args.value(0).toString();
            const QString tax = args.value(3).toString();
            if (values::isText(args.value(0)) && values::isStorable(company) && values::isText(args.value(3))
                && values::isStorable(tax)) {
                // Taken before either table is read, so the old values are read under the lock.
                // Both probes are limited to one company and one tax.
                db.lockForWriting(QStringLiteral("CONTAPARTEB"));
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
            // Set outside the test above, so the call is recorded even when its arguments allowed
            // no probe.
            callTable = QStringLiteral("LANCPARTEB");
            callKey = args.value(2).toString();
            callCompany = company;
            break;
        }
        case AuditRule::TypedProfit: {
            const QString company = args.value(0).toString();
            const auto year = numberArg(1);
            // All four arguments are needed to name the one row. If one does not fit, nothing is
            // probed or noted, since the call cannot point at a stored row.
            if (values::isText(args.value(0)) && values::isStorable(company) && year && values::isText(args.value(2))
                && values::isStorable(args.value(2).toString()) && values::isText(args.value(3))
                && values::isStorable(args.value(3).toString())) {
                // The company is fixed by the condition and so is left out of the identity; the
                // audit row still takes it from CDEMPRESA.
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
        case AuditRule::Draw:
            break; // the draw reports its sequence row to the journal
        }
    }
    RowKind table = RowKind::None; // of a change set
};

AuditScope::AuditScope(Database& db, const RemoteMethod& method, const QVariantList& args)
    : d(std::make_unique<Impl>(db, method.name))
{
    // Attached before the probes are read and the method runs, so that no reported write is
    // missed.
    db.setJournal(&d->journal);
    d->addProbes(method.audit, args);
    for (const Probe& p : d->probes) {
        // The old values are read with the row lock, so that another transaction cannot change
        // them between this reading and the method's own writes.
        d->before << d->read(p, true);
    }
}

AuditScope::~AuditScope()
{
    // Covers a call that ended without record(), for example by an exception; after record() it
    // merely clears the pointer again.
    d->db.setJournal(nullptr);
}

void AuditScope::record(const UserAccess& user)
{
    // Detached first, so that the statements below add nothing to the list being walked.
    d->db.setJournal(nullptr);
    const QString when = Audit::now();
    QSet<QString> written; // probes may overlap (an entry seen through its line and itself)
    bool any = false;
    for (const AuditJournal::Entry& e : d->journal.entries()) {
        if (e.had && e.has && sameValues(e.before, e.after)) {
            continue;
        }
        if (!e.had && !e.has) {
            continue; // inserted and deleted again by the same call
        }
        // Journal rows go first and are noted by table and identity. A probe of the same table
        // must use the identity columns listed in tableKey(), or the same row would be recorded
        // twice.
        written.insert(e.table + QLatin1Char('\n') + e.identity);
        any = true;
        const QVariantList& shown = e.has ? e.after : e.before;
        const TableKey& key = tableKey(e.table);
        insertAuditRow(d->db, when, user, d->method, e.table, identityOf(e.names, shown, key.shown),
                       companyOf(e.names, shown),
                       !e.had   ? kInsert
                       : !e.has ? kDelete
                                : kUpdate,
                       e.had ? Audit::rowJson(e.names, e.before) : QString(),
                       e.has ? Audit::rowJson(e.names, e.after) : QString());
    }
    for (int i = 0; i < d->probes.size(); ++i) {
        const Probe& p = d->probes.at(i);
        const Side& was = d->before.at(i);
        // Runs the same statement again, now without a lock, since the result is only compared
        // with the first reading.
        const Side is = d->read(p, false);
        if (p.whole) {
            if (was.whole != is.whole) {
                any = true;
                // A standard table belongs to no company, so that column stays empty. Filling an
                // empty table counts as an insertion; any other difference, even emptying it, as a
                // change.
                insertAuditRow(d->db, when, user, d->method, p.table, p.wholeKey, QString(),
                               was.whole.isEmpty() ? kInsert : kUpdate, jsonText(was.whole), jsonText(is.whole));
            }
            continue;
        }
        // Joins the keys of both readings: old rows first, then those that appeared during the
        // call. A row in both is visited once.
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
            // A deleted row takes its key and company from the old reading, the others from the
            // new one.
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
    // Leaves a trace of a call that had no effect, with the key taken from its arguments instead
    // of from a row.
    if (!any && !d->callTable.isEmpty()) {
        insertAuditRow(d->db, when, user, d->method, d->callTable, d->callKey, d->callCompany, kUnchanged, QString(),
                       QString());
    }
}

// Gives each adjustment, line and entry without an audit row an insertion with its present values,
// and returns how many were added. A second run adds nothing for them, because their keys are then
// found in the trail.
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
            Statement& q = db.run(QStringLiteral("SELECT DISTINCT DSCHAVE FROM AUDITORIA WHERE NMTABELA = ?"), {table});
            while (q.next()) {
                audited.insert(q.value(0).toString());
            }
            q.finish();
        }
        QStringList names;
        // Rows are collected first and inserted after the query is finished, so the reading
        // statement is not open during the inserts.
        QList<QVariantList> missing;
        {
            Statement& q = db.run(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, key));
            while (q.next()) {
                const QVariantList row = currentValues(q, names);
                // The key is built as it is for DSCHAVE, so the two texts can be compared
                // directly. Any audit row for the key counts, whatever its operation.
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
    // One commit for the three tables: an error in the last one leaves the earlier ones
    // uncommitted as well.
    t.commit();
    return count;
}

void Audit::recordEcdImport(Database& db, const UserAccess& user, const QString& method, const EcdImportResult& r,
                            const QString& fileName)
{
    const QString from = r.header.start.toString(QStringLiteral("dd/MM/yyyy"));
    const QString to = r.header.end.toString(QStringLiteral("dd/MM/yyyy"));
    // Names and values pair up by position, 14 of each, so a new figure must be put at the same
    // place in both lists. They are not columns of one table but a summary of the import.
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
    // The key joins company and period, as in 01 01/01/2023-31/12/2023, which is 24 characters and
    // well within DSCHAVE. There are no old values.
    insertAuditRow(db, now(), user, method, QStringLiteral("ESCRITURACAO"),
                   r.company + QLatin1Char(' ') + from + QLatin1Char('-') + to, r.company, QStringLiteral("importação"),
                   QString(), rowJson(names, values));
}

QStringList Audit::print(Database& db, const AuditFilter& filter)
{
    // The condition 1 = 1 lets each filter below add its part with AND, whether or not another
    // came before it. Values go in as binds in the order of the question marks.
    QString sql = QStringLiteral("SELECT DTREGISTRO, NMUSUARIO, DSENDERECO, NMMETODO, NMTABELA, DSCHAVE, CDEMPRESA, "
                                 "DSOPERACAO, DSVALORANTIGO, DSVALORNOVO FROM AUDITORIA WHERE 1 = 1");
    QVariantList binds;
    if (!filter.company.isEmpty()) {
        sql += QStringLiteral(" AND CDEMPRESA = ?");
        binds << filter.company;
    }
    if (!filter.since.isEmpty()) {
        // A comparison of texts: a bare date such as 2024-05-01 sorts before any time of that day,
        // so the whole day is included.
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
    Statement& q = db.run(sql, binds);
    while (q.next()) {
        QStringList cells;
        // Ten cells, in the order of the SELECT and of the heading line; the three must stay in
        // step.
        for (int i = 0; i < 10; ++i) {
            cells << q.value(i).toString();
        }
        out << cells.join(QLatin1Char('\t'));
    }
    q.finish();
    t.commit();
    return out;
}

// Compares each stored adjustment with the new values of its latest audit row and appends a line
// for each mismatch to out, which is not cleared. Deleted adjustments are not looked at, as the
// loop goes over stored rows.
void Audit::check(Database& db, QStringList& out)
{
    Transaction t(db, false);
    QHash<QString, QString> last; // key -> new values of its latest audit row
    {
        Statement& q = db.run(QStringLiteral("SELECT DSCHAVE, DSVALORNOVO FROM AUDITORIA WHERE NMTABELA = 'LANCPARTEA' "
                                             "ORDER BY NRSEQAUDITORIA"));
        while (q.next()) {
            // Rows come in the order of writing, so each insert replaces an older one and the
            // latest remains.
            last.insert(q.value(0).toString(), q.value(1).toString());
        }
        q.finish();
    }
    Statement& q = db.run(QStringLiteral("SELECT * FROM LANCPARTEA ORDER BY NRSEQLALURA"));
    QStringList names;
    while (q.next()) {
        const QVariantList row = currentValues(q, names);
        const QString key = identityOf(names, row, {QStringLiteral("NRSEQLALURA")});
        const auto it = last.constFind(key);
        if (it == last.constEnd()) {
            out << QStringLiteral("Lançamento %1 sem registro na auditoria.").arg(key);
        } else if (QJsonDocument::fromJson(it->toUtf8()).object() != objectOf(names, row)) {
            // Both sides are compared as JSON objects, so neither the order of the columns nor the
            // spelling of a number can raise this message.
            out << QStringLiteral("Lançamento %1 difere do último registro da auditoria.").arg(key);
        }
    }
    q.finish();
    t.commit();
}

// Returns the statements without running them. They undo parts of schema(), so they belong after
// it. PostgreSQL gets only the index removal; for SQLite the table is rebuilt: copy, drop, rename,
// then the key index, which went with the old table. The copy keeps NRSEQAUDITORIA, so the order
// of the trail stays the same.
QStringList Audit::fewerPages(bool postgres)
{
    // The company index served only the printing by company, which reads the trail in order
    // anyway; every audit row paid a page of it.
    QStringList out{QStringLiteral("DROP INDEX IF EXISTS IX_AUDITORIA_EMPRESA")};
    if (!postgres) {
        // AUTOINCREMENT rewrote SQLite's sequence table on every commit; the trail is never
        // deleted from, so the next rowid is always above the last one anyway.
        out << QStringLiteral(
            "CREATE TABLE AUDITORIA_NOVA (NRSEQAUDITORIA INTEGER PRIMARY KEY, DTREGISTRO VARCHAR(23) NOT NULL, "
            "NMUSUARIO VARCHAR(40) NOT NULL, DSENDERECO VARCHAR(64), NMMETODO VARCHAR(40) NOT NULL, "
            "NMTABELA VARCHAR(30) NOT NULL, DSCHAVE VARCHAR(60) NOT NULL, CDEMPRESA VARCHAR(2), "
            "DSOPERACAO VARCHAR(20) NOT NULL, DSVALORANTIGO TEXT, DSVALORNOVO TEXT)")
            << QStringLiteral(
                   "INSERT INTO AUDITORIA_NOVA (NRSEQAUDITORIA, DTREGISTRO, NMUSUARIO, DSENDERECO, NMMETODO, "
                   "NMTABELA, DSCHAVE, CDEMPRESA, DSOPERACAO, DSVALORANTIGO, DSVALORNOVO) "
                   "SELECT NRSEQAUDITORIA, DTREGISTRO, NMUSUARIO, DSENDERECO, NMMETODO, NMTABELA, DSCHAVE, "
                   "CDEMPRESA, DSOPERACAO, DSVALORANTIGO, DSVALORNOVO FROM AUDITORIA")
            << QStringLiteral("DROP TABLE AUDITORIA")
            << QStringLiteral("ALTER TABLE AUDITORIA_NOVA RENAME TO AUDITORIA")
            << QStringLiteral("CREATE INDEX IX_AUDITORIA_CHAVE ON AUDITORIA (NMTABELA, DSCHAVE)");
    }
    return out;
}

QStringList Audit::schema(bool postgres)
{
    // The database numbers the rows itself in both cases; the rest of the table is the same text
    // for the two.
    const QString id = postgres ? QStringLiteral("NRSEQAUDITORIA BIGSERIAL PRIMARY KEY")
                                : QStringLiteral("NRSEQAUDITORIA INTEGER PRIMARY KEY AUTOINCREMENT");
    // IF NOT EXISTS allows a repeated run and keeps an existing trail, but a run after
    // fewerPages() would create the company index again.
    return {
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
