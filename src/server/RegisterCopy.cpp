/*
 * Copies a whole register between two databases, each SQLite or PostgreSQL, and measures both
 * sides for comparison. copy() reads one snapshot of the source and writes the target in one
 * transaction, which contents() lets go ahead only when the target holds no data. figures() and
 * differences() then compare row counts, sums of numeric columns and total text length, so equal
 * figures are strong evidence but no proof that every row is equal. The tables walked are those
 * tablesOf() finds, in the order of Schema::tables().
 */
#include "RegisterCopy.h"

#include "Database.h"
#include "Exceptions.h"
#include "Schema.h"

#include <QSqlError>
#include <algorithm>
#include <cmath>

namespace server {

namespace {

// Tables whose rows the empty schema already has: replaced whole by the source's.
bool isSchemaOwn(const QString& table)
{
    return table == QLatin1String("VERSAOESQUEMA") || table == QLatin1String("SEQUENCIA");
}

bool exists(Database& db, const QString& table)
{
    // PostgreSQL folds unquoted names to lower case, so its catalogue is asked for the lower-case
    // name; SQLite keeps the name as it was created.
    return db.isPostgres()
               ? db.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = "
                                          "current_schema() AND table_name = ?"),
                           {table.toLower()})
                         .toInt()
                     > 0
               : db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"),
                           {table})
                         .toInt()
                     > 0;
}

// `numeric` decides how figures() measures the column: by its sum, or by the length of its text.
struct Column {
    QString name;
    bool numeric = false;
};

// The columns as declared (the drivers' own field types do not say it alike).
QList<Column> columnsOf(Database& db, const QString& table)
{
    QList<Column> out;
    // Looks for parts of the type name, as the two databases name types differently: "bigint"
    // contains INT and "double precision" DOUBLE, while "character varying" matches none and
    // counts as text.
    auto numeric = [](const QString& declared) {
        const QString t = declared.toUpper();
        return t.contains(QLatin1String("INT")) || t.contains(QLatin1String("DOUBLE"))
               || t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA"))
               || t.contains(QLatin1String("NUMERIC"));
    };
    if (db.isPostgres()) {
        QSqlQuery& q = db.run(QStringLiteral("SELECT column_name, data_type FROM information_schema.columns WHERE "
                                             "table_schema = current_schema() AND table_name = ? ORDER BY "
                                             "ordinal_position"),
                              {table.toLower()});
        while (q.next()) {
            out.append({q.value(0).toString().toUpper(), numeric(q.value(1).toString())});
        }
        q.finish();
    } else {
        QSqlQuery q(db.handle());
        q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (q.next()) {
            out.append({q.value(1).toString().toUpper(), numeric(q.value(2).toString())});
        }
    }
    return out;
}

// Raises the PostgreSQL sequences behind serial columns past the copied keys.
void raiseSerials(Database& db, const QString& table, const QList<Column>& columns)
{
    if (!db.isPostgres()) {
        return;
    }
    for (const Column& c : columns) {
        const QString sequence =
            db.scalar(QStringLiteral("SELECT pg_get_serial_sequence(?, ?)"), {table.toLower(), c.name.toLower()})
                .toString();
        // pg_get_serial_sequence() gives NULL for a column without a sequence, which reads as an
        // empty string here.
        if (!sequence.isEmpty()) {
            // The third argument tells whether the value counts as used. With a highest key of 7
            // the sequence is set to 7, used, and gives 8 next; for an empty table it is set to 1,
            // unused, and gives 1 next. GREATEST keeps the value at 1 or more, the lowest a
            // sequence accepts by default.
            db.scalar(QStringLiteral("SELECT setval(?::regclass, GREATEST((SELECT COALESCE(MAX(%1), 0) FROM %2), 1), "
                                     "(SELECT COUNT(*) > 0 FROM %2))")
                          .arg(c.name, table),
                      {sequence});
        }
    }
}

} // namespace

QStringList RegisterCopy::tablesOf(Database& db)
{
    QStringList out;
    for (const QString& table : Schema::tables()) {
        if (exists(db, table)) {
            out << table;
        }
    }
    return out;
}

QString RegisterCopy::contents(Database& db)
{
    QStringList held;
    for (const QString& table : tablesOf(db)) {
        // The rows an empty schema brings along must not count as data: the version is skipped,
        // and SEQUENCIA counts only rows whose NRULTIMO is not zero.
        if (table == QLatin1String("VERSAOESQUEMA")) {
            continue;
        }
        const qint64 rows =
            table == QLatin1String("SEQUENCIA")
                ? db.scalar(QStringLiteral("SELECT COUNT(*) FROM SEQUENCIA WHERE NRULTIMO <> 0")).toLongLong()
                : db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
        if (rows > 0) {
            held << QStringLiteral("%1: %2 linha%3")
                        .arg(table)
                        .arg(rows)
                        .arg(rows == 1 ? QString() : QStringLiteral("s"));
        }
    }
    return held.join(QStringLiteral(", "));
}

void RegisterCopy::copy(Database& from, Database& to, const std::function<void(const QString&)>& progress)
{
    // One snapshot of the source: a PostgreSQL transaction that sees one moment, a SQLite read
    // transaction (WAL readers see the commit they started at).
    if (from.isPostgres()) {
        from.execDirect(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    } else {
        from.execDirect(QStringLiteral("BEGIN"));
    }
    // Ends the read transaction on every way out, including the exceptions below. The error is
    // swallowed because an exception leaving a destructor would end the program.
    struct EndRead {
        Database& db;
        ~EndRead()
        {
            try {
                db.execDirect(QStringLiteral("COMMIT"));
            } catch (...) {
            }
        }
    } endRead{from};
    const int version = from.scalar(QStringLiteral("SELECT NRVERSAO FROM VERSAOESQUEMA")).toInt();
    // With both sides on the same version, the column names read from the source can be used for
    // the target's INSERT too.
    if (version != Schema::currentVersion) {
        throw classlib::Exception(QStringLiteral("A origem está na versão %1 do esquema, não na %2 deste servidor.")
                                      .arg(version)
                                      .arg(Schema::currentVersion));
    }

    // Opened before the upgrade and the check for emptiness, so that schema, check and rows belong
    // to one transaction; an exception leaves before the commit.
    Transaction t(to, true);
    Schema::upgrade(to); // joins this transaction
    if (const QString held = contents(to); !held.isEmpty()) {
        throw classlib::Exception(
            QStringLiteral("O banco de dados de destino não está vazio (%1); nada foi copiado.").arg(held));
    }
    for (const QString& table : tablesOf(from)) {
        if (progress) {
            progress(table);
        }
        const QList<Column> columns = columnsOf(from, table);
        QStringList names;
        for (const Column& c : columns) {
            names << c.name;
        }
        // The target's own rows go first, or the source's would stand beside them or collide with
        // their keys.
        if (isSchemaOwn(table)) {
            to.run(QStringLiteral("DELETE FROM %1").arg(table));
        }
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(table, names.join(QStringLiteral(", ")),
                                        QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        QSqlQuery read(from.handle());
        // Lets Qt drop each row once it is read, so a large table need not be held in memory.
        read.setForwardOnly(true);
        if (!read.exec(QStringLiteral("SELECT %1 FROM %2").arg(names.join(QStringLiteral(", ")), table))) {
            throw classlib::Exception(
                QStringLiteral("Não foi possível ler %1: %2").arg(table, read.lastError().text()));
        }
        QVariantList values;
        while (read.next()) {
            values.clear();
            // Values go by position: the SELECT and the INSERT are built from the same list of
            // names.
            for (int i = 0; i < names.size(); ++i) {
                values << read.value(i);
            }
            to.run(insert, values);
        }
        // Only after the rows are in, as it reads the highest key from the target table.
        raiseSerials(to, table, columns);
    }
    t.commit();
}

// One query per table gives all its figures. With two numeric columns the terms are the count, two
// sums and the text length: field 0 is the rows, 1 and 2 the sums, 3 the length.
QList<RegisterCopy::Figures> RegisterCopy::figures(Database& db)
{
    QList<Figures> out;
    for (const QString& table : tablesOf(db)) {
        QStringList terms{QStringLiteral("COUNT(*)")};
        const QList<Column> columns = columnsOf(db, table);
        QStringList texts;
        for (const Column& c : columns) {
            if (c.numeric) {
                terms << QStringLiteral("SUM(%1)").arg(c.name);
            } else {
                // COALESCE is needed because the lengths are added up: a single NULL, from an
                // empty table or a column of nulls, would turn the whole total into NULL.
                texts << QStringLiteral("COALESCE(SUM(LENGTH(%1)), 0)").arg(c.name);
            }
        }
        // The literal 0 keeps the last field present for a table without text columns, so that the
        // positions read below hold.
        terms << (texts.isEmpty() ? QStringLiteral("0") : texts.join(QStringLiteral(" + ")));
        QSqlQuery& q = db.run(QStringLiteral("SELECT %1 FROM %2").arg(terms.join(QStringLiteral(", ")), table));
        Figures f;
        f.table = table;
        if (q.next()) {
            f.rows = q.value(0).toLongLong();
            for (int i = 1; i + 1 < terms.size(); ++i) {
                f.sums << q.value(i).toDouble();
            }
            f.textLength = q.value(terms.size() - 1).toLongLong();
        }
        q.finish();
        out << f;
    }
    return out;
}

QStringList RegisterCopy::differences(const QList<Figures>& a, const QList<Figures>& b)
{
    auto text = [](const Figures& f) {
        QStringList sums;
        for (double s : f.sums) {
            // 17 significant digits tell any two different doubles apart, so sums that differ also
            // look different in the message.
            sums << QString::number(s, 'g', 17);
        }
        return QStringLiteral("%1 linhas, somas %2, %3 caracteres")
            .arg(f.rows)
            .arg(sums.join(QLatin1Char('/')))
            .arg(f.textLength);
    };
    QStringList out;
    // Goes through the tables of `a` alone: one found only in `b` is not reported.
    for (const Figures& x : a) {
        const auto it = std::find_if(b.begin(), b.end(), [&](const Figures& y) { return y.table == x.table; });
        bool same =
            it != b.end() && it->rows == x.rows && it->textLength == x.textLength && it->sums.size() == x.sums.size();
        for (int i = 0; same && i < x.sums.size(); ++i) {
            // Sums of doubles depend on the order of adding, so a small gap is accepted: relative
            // above 1, absolute below. A sum of 2,000,000 may differ by 0.002, one of 0.5 by
            // 0.000000001.
            same = std::abs(it->sums[i] - x.sums[i]) <= 1e-9 * qMax(1.0, std::abs(x.sums[i]));
        }
        if (!same) {
            out << QStringLiteral("%1: origem %2; destino %3")
                       .arg(x.table, text(x), it == b.end() ? QStringLiteral("ausente") : text(*it));
        }
    }
    return out;
}

} // namespace server
