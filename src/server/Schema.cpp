/*
 * Creates the register's tables and brings an existing database to the current schema version.
 * Each version is a list of SQL statements, and Schema::upgrade runs those above the stored
 * number, in order and in one transaction, then stores the current number. Some columns come from
 * the record layouts, and the users' and audit's statements come from their own classes. A
 * separate list of table names, children before parents, serves dropAll as it stands and tables()
 * in reverse, so a new table needs both a version step and a place in that list.
 */
#include "Schema.h"

#include "Audit.h"
#include "Database.h"
#include "Exceptions.h"
#include "Layouts.h"
#include "Users.h"

#include <QStringList>

namespace server {

namespace {

// Two SQL types cover the layouts: a String field of size 20 becomes VARCHAR(20), and every other
// field type, dates and row numbers included, becomes DOUBLE PRECISION.
QString columnType(const classlib::TFieldDef& def)
{
    if (def.type == classlib::TFieldType::String) {
        return QStringLiteral("VARCHAR(%1)").arg(def.size);
    }
    return QStringLiteral("DOUBLE PRECISION");
}

// Column definitions of a packet's fields, in its order.
QStringList columnsOf(const classlib::TFieldDefs& fields, const QString& key = {})
{
    // With the default empty key no column is marked as the primary key. TABELAPADRAO uses it that
    // way, because its key spans two columns and is declared in the statement around these.
    QStringList cols;
    for (const auto& def : fields) {
        QString col = def.name + QLatin1Char(' ') + columnType(def);
        if (def.name == key) {
            col += QStringLiteral(" NOT NULL PRIMARY KEY");
        }
        cols << col;
    }
    return cols;
}

// The three tables written by change sets have exactly the fields of their record sets.
QString layoutTable(const TableLayout& layout, const QString& extra)
{
    // A layout's key is a single column, marked within its own definition.
    QStringList cols = columnsOf(layout.columns, layout.key);
    if (!extra.isEmpty()) {
        // The extra text is a table constraint, such as a FOREIGN KEY, so it has to come after the
        // last column; as one more list item it gets its comma from the join.
        cols << extra;
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(layout.table, cols.join(QStringLiteral(", ")));
}

// The order follows the foreign keys: LANCPARTEA, then CONTASLANCPARTEA, which refers to it, then
// LANCCONTLALUR, which refers to the lines. The layout-based tables take their columns from the
// layouts as they are now, so a changed layout alters new databases only; those already past
// version 1 need a step of their own. The sequences start at zero, meaning that no number has been
// drawn.
QStringList version1()
{
    return {
        QStringLiteral("CREATE TABLE EMPRESA (CDEMPRESA VARCHAR(2) NOT NULL PRIMARY KEY, NMEMPRESA VARCHAR(40))"),
        QStringLiteral("CREATE TABLE CONTCTBL (CDCONTCTBL VARCHAR(18) NOT NULL PRIMARY KEY, NMCONTCTBL VARCHAR(40), "
                       "CDNVCONTCTBL CHAR(1), IDTIPOCONT CHAR(1), IDCONTCCUS CHAR(1), IDTIPOCOME CHAR(1))"),
        // General ledger: one row per item of an entry.
        QStringLiteral(
            "CREATE TABLE LANCCONTABIL (CDEMPRESA VARCHAR(2) NOT NULL, NRLANCCONT VARCHAR(12) NOT NULL, "
            "NRSEQLANC VARCHAR(5) NOT NULL, DTLANCCONT DOUBLE PRECISION NOT NULL, "
            "CDCONTCTBL VARCHAR(20) NOT NULL, DSHISTLANC VARCHAR(600), VRLANCAMENT DOUBLE PRECISION NOT NULL, "
            "ID VARCHAR(2) NOT NULL, PRIMARY KEY (CDEMPRESA, NRLANCCONT, NRSEQLANC))"),
        QStringLiteral("CREATE INDEX IX_LANCCONTABIL_CONTA ON LANCCONTABIL (CDEMPRESA, CDCONTCTBL, DTLANCCONT)"),
        // The standard tables as imported, one set of lines per tax.
        QStringLiteral("CREATE TABLE TABELAPADRAO (IDTRIBUTO CHAR(1) NOT NULL, LINHA DOUBLE PRECISION NOT NULL, %1, "
                       "PRIMARY KEY (IDTRIBUTO, LINHA))")
            .arg(columnsOf(layouts::tabelaImportada()).join(QStringLiteral(", "))),
        layoutTable(layouts::adjustments(), {}),
        QStringLiteral(
            "CREATE INDEX IX_LANCPARTEA_PERIODO ON LANCPARTEA (CDEMPRESA, IDTRIBUTO, DTLANCAMENT, CDLANCAMENT)"),
        layoutTable(layouts::accountLines(),
                    QStringLiteral("FOREIGN KEY (NRSEQLALURA) REFERENCES LANCPARTEA (NRSEQLALURA)")),
        QStringLiteral("CREATE INDEX IX_CONTASLANCPARTEA_LANC ON CONTASLANCPARTEA (NRSEQLALURA)"),
        layoutTable(layouts::linkedEntries(),
                    QStringLiteral("FOREIGN KEY (NRSEQCONTLALURA) REFERENCES CONTASLANCPARTEA (NRSEQCONTLALURA)")),
        QStringLiteral("CREATE INDEX IX_LANCCONTLALUR_CONTA ON LANCCONTLALUR (NRSEQCONTLALURA)"),
        // Part B: one movement per adjustment, and the balance of each account and tax.
        QStringLiteral("CREATE TABLE MOVPARTEB (NRSEQLALURA DOUBLE PRECISION NOT NULL PRIMARY KEY, "
                       "CDEMPRESA VARCHAR(2) NOT NULL, CDCONTCTBLB VARCHAR(20) NOT NULL, DTLANCAMENT DOUBLE PRECISION, "
                       "IDTRIBUTO VARCHAR(1) NOT NULL, IDTIPOLANC VARCHAR(1), VRMOVIMENTO DOUBLE PRECISION NOT NULL)"),
        QStringLiteral("CREATE INDEX IX_MOVPARTEB_CONTA ON MOVPARTEB (CDEMPRESA, CDCONTCTBLB, IDTRIBUTO)"),
        QStringLiteral("CREATE TABLE SALDOPARTEB (CDEMPRESA VARCHAR(2) NOT NULL, CDCONTCTBLB VARCHAR(20) NOT NULL, "
                       "IDTRIBUTO VARCHAR(1) NOT NULL, VRSALDO DOUBLE PRECISION NOT NULL, "
                       "PRIMARY KEY (CDEMPRESA, CDCONTCTBLB, IDTRIBUTO))"),
        QStringLiteral(
            "CREATE TABLE SEQUENCIA (NMSEQUENCIA VARCHAR(30) NOT NULL PRIMARY KEY, NRULTIMO DOUBLE PRECISION NOT NULL)"),
        QStringLiteral("INSERT INTO SEQUENCIA (NMSEQUENCIA, NRULTIMO) VALUES ('NRSEQLALURA', 0)"),
        QStringLiteral("INSERT INTO SEQUENCIA (NMSEQUENCIA, NRULTIMO) VALUES ('NRSEQCONTLALURA', 0)"),
        QStringLiteral("INSERT INTO SEQUENCIA (NMSEQUENCIA, NRULTIMO) VALUES ('NRSEQLANCLALURA', 0)"),
    };
}

// A linked entry names the account of its line (CDCONTCTBL): entries stored without it get it.
QStringList version2()
{
    // The subquery looks up each entry's own line by NRSEQCONTLALURA. Only entries with a null or
    // empty account are touched, so one already filled keeps its value, and a new database, having
    // no entries, is left as it is.
    return {
        QStringLiteral("UPDATE LANCCONTLALUR SET CDCONTCTBL = (SELECT C.CDCONTCTBL FROM CONTASLANCPARTEA C "
                       "WHERE C.NRSEQCONTLALURA = LANCCONTLALUR.NRSEQCONTLALURA) "
                       "WHERE CDCONTCTBL IS NULL OR CDCONTCTBL = ''"),
    };
}

// The company's own books (imported from its ECD): the chart belongs to a company, codes and
// entry numbers as long as the tax return allows (accounts 60, entries 50), histories whole,
// the monthly and result balances, referential codes and the record of each import. The
// ledger's key gains the date: entry numbers are unique within one file (one year) only.
QStringList version4(bool postgres)
{
    // Both books get a new primary key, which SQLite cannot change in place, so each table is
    // built under a _V4 name, filled, and renamed once the old one is dropped. The chart is
    // multiplied by the companies: 300 accounts and 2 companies give 600 rows, and no company
    // gives none. Copied ledger rows cannot collide, as the new key contains the old one. The
    // ledger's indexes come after the drop, which removes the old index of the same name. Nothing
    // here uses IF NOT EXISTS for tables, so the list can run only once.
    QStringList sql{
        QStringLiteral("ALTER TABLE EMPRESA ADD COLUMN NRCNPJ VARCHAR(14)"),
        QStringLiteral(
            "CREATE TABLE CONTCTBL_V4 (CDEMPRESA VARCHAR(2) NOT NULL, CDCONTCTBL VARCHAR(60) NOT NULL, "
            "NMCONTCTBL VARCHAR(255), CDNVCONTCTBL VARCHAR(3), IDTIPOCONT CHAR(1), IDCONTCCUS CHAR(1), "
            "IDTIPOCOME CHAR(1), CDNATUREZA VARCHAR(2), CDCONTSUP VARCHAR(60), DTALTERACAO DOUBLE PRECISION, "
            "PRIMARY KEY (CDEMPRESA, CDCONTCTBL))"),
        // Today's one chart becomes the chart of every company.
        QStringLiteral("INSERT INTO CONTCTBL_V4 (CDEMPRESA, CDCONTCTBL, NMCONTCTBL, CDNVCONTCTBL, IDTIPOCONT, "
                       "IDCONTCCUS, IDTIPOCOME) SELECT E.CDEMPRESA, C.CDCONTCTBL, C.NMCONTCTBL, C.CDNVCONTCTBL, "
                       "C.IDTIPOCONT, C.IDCONTCCUS, C.IDTIPOCOME FROM CONTCTBL C CROSS JOIN EMPRESA E"),
        QStringLiteral("DROP TABLE CONTCTBL"),
        QStringLiteral("ALTER TABLE CONTCTBL_V4 RENAME TO CONTCTBL"),
        QStringLiteral("CREATE TABLE LANCCONTABIL_V4 (CDEMPRESA VARCHAR(2) NOT NULL, NRLANCCONT VARCHAR(50) NOT NULL, "
                       "NRSEQLANC VARCHAR(5) NOT NULL, DTLANCCONT DOUBLE PRECISION NOT NULL, "
                       "CDCONTCTBL VARCHAR(60) NOT NULL, DSHISTLANC VARCHAR(65535), "
                       "VRLANCAMENT DOUBLE PRECISION NOT NULL, ID VARCHAR(2) NOT NULL, CDCCUSTO VARCHAR(255), "
                       "PRIMARY KEY (CDEMPRESA, DTLANCCONT, NRLANCCONT, NRSEQLANC))"),
        QStringLiteral("INSERT INTO LANCCONTABIL_V4 (CDEMPRESA, NRLANCCONT, NRSEQLANC, DTLANCCONT, CDCONTCTBL, "
                       "DSHISTLANC, VRLANCAMENT, ID) SELECT CDEMPRESA, NRLANCCONT, NRSEQLANC, DTLANCCONT, CDCONTCTBL, "
                       "DSHISTLANC, VRLANCAMENT, ID FROM LANCCONTABIL"),
        QStringLiteral("DROP TABLE LANCCONTABIL"),
        QStringLiteral("ALTER TABLE LANCCONTABIL_V4 RENAME TO LANCCONTABIL"),
        QStringLiteral("CREATE INDEX IX_LANCCONTABIL_CONTA ON LANCCONTABIL (CDEMPRESA, CDCONTCTBL, DTLANCCONT)"),
        QStringLiteral("CREATE INDEX IX_LANCCONTABIL_NUMERO ON LANCCONTABIL (CDEMPRESA, NRLANCCONT, NRSEQLANC)"),
        QStringLiteral(
            "CREATE TABLE SALDOCONTCTBL (CDEMPRESA VARCHAR(2) NOT NULL, DTINICIO DOUBLE PRECISION NOT NULL, "
            "DTFIM DOUBLE PRECISION NOT NULL, CDCONTCTBL VARCHAR(60) NOT NULL, "
            "CDCCUSTO VARCHAR(255) NOT NULL, VRSALDOINI DOUBLE PRECISION NOT NULL, IDDCINI CHAR(1) NOT NULL, "
            "VRDEBITO DOUBLE PRECISION NOT NULL, VRCREDITO DOUBLE PRECISION NOT NULL, "
            "VRSALDOFIM DOUBLE PRECISION NOT NULL, IDDCFIM CHAR(1) NOT NULL, "
            "PRIMARY KEY (CDEMPRESA, DTINICIO, CDCONTCTBL, CDCCUSTO))"),
        QStringLiteral("CREATE TABLE SALDORESULTADO (CDEMPRESA VARCHAR(2) NOT NULL, "
                       "DTRESULTADO DOUBLE PRECISION NOT NULL, CDCONTCTBL VARCHAR(60) NOT NULL, "
                       "CDCCUSTO VARCHAR(255) NOT NULL, VRSALDO DOUBLE PRECISION NOT NULL, IDDC CHAR(1) NOT NULL, "
                       "PRIMARY KEY (CDEMPRESA, DTRESULTADO, CDCONTCTBL, CDCCUSTO))"),
        QStringLiteral("CREATE TABLE REFCONTCTBL (CDEMPRESA VARCHAR(2) NOT NULL, CDCONTCTBL VARCHAR(60) NOT NULL, "
                       "CDCCUSTO VARCHAR(255) NOT NULL, CDCONTREF VARCHAR(255) NOT NULL, "
                       "PRIMARY KEY (CDEMPRESA, CDCONTCTBL, CDCCUSTO, CDCONTREF))"),
        // Links an accepted import changed under them: the check reports them until mended.
        QStringLiteral("CREATE TABLE VINCULOALTERADO (NRSEQLANCLALURA DOUBLE PRECISION NOT NULL PRIMARY KEY)"),
        // One row per imported book: the period it replaced and what it held.
        QStringLiteral(
            "CREATE TABLE ESCRITURACAO (CDEMPRESA VARCHAR(2) NOT NULL, DTINICIO DOUBLE PRECISION NOT NULL, "
            "DTFIM DOUBLE PRECISION NOT NULL, IDESCRITURACAO CHAR(1) NOT NULL, NRLEIAUTE INTEGER NOT NULL, "
            "NMARQUIVO VARCHAR(255), DTIMPORTACAO DOUBLE PRECISION, NRCONTAS INTEGER, NRLANCAMENTOS INTEGER, "
            "NRPARTIDAS INTEGER, NRSALDOS INTEGER, PRIMARY KEY (CDEMPRESA, DTINICIO))"),
    };
    // These tables are kept rather than rebuilt, so their columns are widened in place to hold the
    // longer codes, names and histories. CONTCTBL and LANCCONTABIL are absent because they were
    // recreated above with the new sizes.
    if (postgres) {
        // SQLite does not hold a text to its declared size; PostgreSQL does.
        for (const char* column : {"CONTASLANCPARTEA ALTER COLUMN CDCONTCTBL TYPE VARCHAR(60)",
                                   "CONTASLANCPARTEA ALTER COLUMN NMCONTCTBL TYPE VARCHAR(255)",
                                   "LANCCONTLALUR ALTER COLUMN CDCONTCTBL TYPE VARCHAR(60)",
                                   "LANCCONTLALUR ALTER COLUMN NRLANCCONT TYPE VARCHAR(50)",
                                   "LANCCONTLALUR ALTER COLUMN DSHISTLANC TYPE VARCHAR(65535)",
                                   "LANCPARTEA ALTER COLUMN CDCONTCTBLB TYPE VARCHAR(60)",
                                   "MOVPARTEB ALTER COLUMN CDCONTCTBLB TYPE VARCHAR(60)",
                                   "SALDOPARTEB ALTER COLUMN CDCONTCTBLB TYPE VARCHAR(60)",
                                   "EMPRESA ALTER COLUMN NMEMPRESA TYPE VARCHAR(255)"}) {
            // Each entry begins with its table's name, so the prefix completes the statement.
            sql << QStringLiteral("ALTER TABLE ") + QLatin1String(column);
        }
    }
    return sql;
}

// Part B as a register of its own: its accounts (M010) per company and tax, their opening
// balance per year, and the movements without Part A (M410). The adjustments' movements stay
// in MOVPARTEB and SALDOPARTEB.
QStringList version5()
{
    // Every statement allows for its object being there already, so the step can run again on a
    // database whose version was put back. An existing sequence is kept with its count: at 57 it
    // stays at 57, where a reset to 0 would hand out used numbers. CONTAPARTEB comes first because
    // SALDOINIPARTEB refers to it by company, account and tax.
    return {
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS CONTAPARTEB (CDEMPRESA VARCHAR(2) NOT NULL, CDCONTCTBLB VARCHAR(60) NOT NULL, "
            "IDTRIBUTO VARCHAR(1) NOT NULL, DSCONTA VARCHAR(200) NOT NULL, DTCRIACAO DOUBLE PRECISION NOT NULL, "
            "CDPADRAORFB VARCHAR(6), DTLIMITE DOUBLE PRECISION, NRCNPJ VARCHAR(14), "
            "PRIMARY KEY (CDEMPRESA, CDCONTCTBLB, IDTRIBUTO))"),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS SALDOINIPARTEB (CDEMPRESA VARCHAR(2) NOT NULL, CDCONTCTBLB VARCHAR(60) NOT NULL, "
            "IDTRIBUTO VARCHAR(1) NOT NULL, NRANO INTEGER NOT NULL, VRSALDOINI DOUBLE PRECISION NOT NULL, "
            "IDDCSALDOINI VARCHAR(1) NOT NULL, PRIMARY KEY (CDEMPRESA, CDCONTCTBLB, IDTRIBUTO, NRANO), "
            "FOREIGN KEY (CDEMPRESA, CDCONTCTBLB, IDTRIBUTO) "
            "REFERENCES CONTAPARTEB (CDEMPRESA, CDCONTCTBLB, IDTRIBUTO))"),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS LANCPARTEB (NRSEQLANCPARTEB DOUBLE PRECISION NOT NULL PRIMARY KEY, "
            "CDEMPRESA VARCHAR(2) NOT NULL, DTLANCAMENT DOUBLE PRECISION NOT NULL, CDCONTCTBLB VARCHAR(60), "
            "IDTRIBUTO VARCHAR(1) NOT NULL, VRLANCAMENT DOUBLE PRECISION NOT NULL, "
            "IDINDICADOR VARCHAR(2) NOT NULL, CDCONTCTBLBCTP VARCHAR(60), DSHISTORICO VARCHAR(500) NOT NULL, "
            "IDREALIZACAO VARCHAR(1))"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS IX_LANCPARTEB_PERIODO ON LANCPARTEB (CDEMPRESA, IDTRIBUTO, DTLANCAMENT)"),
        QStringLiteral("INSERT INTO SEQUENCIA (NMSEQUENCIA, NRULTIMO) SELECT 'NRSEQLANCPARTEB', 0 WHERE NOT EXISTS "
                       "(SELECT 1 FROM SEQUENCIA WHERE NMSEQUENCIA = 'NRSEQLANCPARTEB')"),
    };
}

// The accounting profit typed for a period and tax where no ECD gives it.
QStringList version6()
{
    // The key allows one profit per company, year, period and tax, so typing it again has to
    // replace the stored row, not add a second. An existing table is left with its rows.
    return {
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS LUCROCONTABIL (CDEMPRESA VARCHAR(2) NOT NULL, NRANO INTEGER NOT NULL, "
            "IDPERIODO VARCHAR(3) NOT NULL, IDTRIBUTO VARCHAR(1) NOT NULL, "
            "VRLUCRO DOUBLE PRECISION NOT NULL, PRIMARY KEY (CDEMPRESA, NRANO, IDPERIODO, IDTRIBUTO))"),
    };
}

// Each audited commit wrote the audit's company index and SQLite's sequence table besides its
// rows: both go.
QStringList version7(bool postgres)
{
    // The statements belong to Audit, which also creates the trail in version 3; they differ by
    // database, hence the flag.
    return Audit::fewerPages(postgres);
}

// Children stand before the tables they refer to: LANCCONTLALUR, CONTASLANCPARTEA, LANCPARTEA, and
// SALDOINIPARTEB before CONTAPARTEB. Dropping in this order breaks no foreign key. A table left
// out would survive dropAll and be missing from tables().
const char* const allTables[] = {
    "LUCROCONTABIL",   "AUDITORIA",        "LANCPARTEB",    "SALDOINIPARTEB", "CONTAPARTEB", "USUARIO",
    "LANCCONTLALUR",   "CONTASLANCPARTEA", "LANCPARTEA",    "MOVPARTEB",      "SALDOPARTEB", "TABELAPADRAO",
    "LANCCONTABIL",    "CONTCTBL",         "SALDOCONTCTBL", "SALDORESULTADO", "REFCONTCTBL", "ESCRITURACAO",
    "VINCULOALTERADO", "EMPRESA",          "SEQUENCIA",     "VERSAOESQUEMA"};

} // namespace

// Works on an empty database, an older one or a current one. The version is read once and each
// step compares itself with that first value: a new database at 0 goes through all the steps, one
// at 5 runs only 6 and 7. The commit is the last statement, so an exception on the way leaves
// before anything is committed.
void Schema::upgrade(Database& db)
{
    Transaction t(db, true);
    // The name is searched in the case each database stores: PostgreSQL folds unquoted names to
    // lower case, while SQLite keeps them as written in CREATE TABLE.
    const bool hasVersionTable =
        db.isPostgres()
            ? db.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_name = ?"),
                        {QStringLiteral("versaoesquema")})
                      .toInt()
                  > 0
            : db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"),
                        {QStringLiteral("VERSAOESQUEMA")})
                      .toInt()
                  > 0;
    // The row with 0 is needed as well as the table: the version is stored at the end by an
    // UPDATE, which would change nothing in an empty table.
    if (!hasVersionTable) {
        db.execDirect(QStringLiteral("CREATE TABLE VERSAOESQUEMA (NRVERSAO INTEGER NOT NULL)"));
        db.execDirect(QStringLiteral("INSERT INTO VERSAOESQUEMA (NRVERSAO) VALUES (0)"));
    }
    const int version = db.scalar(QStringLiteral("SELECT NRVERSAO FROM VERSAOESQUEMA")).toInt();
    // Checked before any step runs, since a newer database may have tables and rules this server
    // does not know. Going on would also lower its stored version at the end.
    if (version > currentVersion) {
        throw classlib::Exception(
            QStringLiteral("O banco de dados está na versão %1 do esquema; este servidor conhece até a versão %2.")
                .arg(version)
                .arg(currentVersion));
    }
    if (version < 1) {
        for (const QString& sql : version1()) {
            db.execDirect(sql);
        }
    }
    if (version < 2) {
        for (const QString& sql : version2()) {
            db.execDirect(sql);
        }
    }
    if (version < 3) {
        // Runs after version 1, so the register's tables are in place when the users and the trail
        // are added.
        for (const QString& sql : Users::schema() + Audit::schema(db.isPostgres())) {
            db.execDirect(sql);
        }
        // What was stored before the trail existed is marked as such.
        if (version >= 1) {
            // Only for databases that were at version 1 or 2. One starting at 0 got its tables
            // moments ago in this same call and has no earlier data to mark.
            Audit::recordUnaudited(db, QStringLiteral("anterior à auditoria"));
        }
    }
    // A database already holding the company's own books (its version put back by hand) keeps them.
    const bool hasBooks =
        db.isPostgres()
            ? db.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.columns WHERE table_name = 'empresa' "
                                       "AND column_name = 'nrcnpj'"))
                      .toInt()
                  > 0
            : db.scalar(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('EMPRESA') WHERE name = 'NRCNPJ'"))
                      .toInt()
                  > 0;
    // The NRCNPJ column of EMPRESA is the sign that version 4 has run. Running it twice would fail
    // at its first statement, which adds that column, so here the stored number alone does not
    // decide.
    if (version < 4 && !hasBooks) {
        for (const QString& sql : version4(db.isPostgres())) {
            db.execDirect(sql);
        }
    }
    // No test of existing tables is needed from here on for versions 5 and 6, whose statements
    // skip what is already there.
    if (version < 5) {
        for (const QString& sql : version5()) {
            db.execDirect(sql);
        }
    }
    if (version < 6) {
        for (const QString& sql : version6()) {
            db.execDirect(sql);
        }
    }
    if (version < 7) {
        for (const QString& sql : version7(db.isPostgres())) {
            db.execDirect(sql);
        }
    }
    // Stores currentVersion whichever steps ran, so raising that constant without adding its step
    // would mark databases as having a change they never got.
    db.run(QStringLiteral("UPDATE VERSAOESQUEMA SET NRVERSAO = ?"), {currentVersion});
    t.commit();
}

// Removes the version table too, so a later upgrade() finds none and builds the schema again from
// 0.
void Schema::dropAll(Database& db)
{
    Transaction t(db, true);
    for (const char* table : allTables) {
        // IF EXISTS lets it work on a database of an older version, which lacks the later tables.
        // Indexes go with their tables. The name is put into the text because a table name cannot
        // be a bound parameter.
        db.execDirect(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)));
    }
    t.commit();
}

} // namespace server

namespace server {

// Gives the names parents first, the order in which rows can be inserted without breaking a
// foreign key: LANCPARTEA, CONTASLANCPARTEA, LANCCONTLALUR. It is the schema's full list and does
// not look at any database.
QStringList Schema::tables()
{
    QStringList out;
    for (const char* table : allTables) {
        // Prepending turns the children-first list around: VERSAOESQUEMA, last above, comes out
        // first and LUCROCONTABIL last.
        out.prepend(QLatin1String(table));
    }
    return out;
}

} // namespace server
