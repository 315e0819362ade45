#include "Schema.h"

#include "Audit.h"
#include "Database.h"
#include "Exceptions.h"
#include "Layouts.h"

#include <QStringList>

namespace server {

namespace {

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
    QStringList cols = columnsOf(layout.columns, layout.key);
    if (!extra.isEmpty()) {
        cols << extra;
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(layout.table, cols.join(QStringLiteral(", ")));
}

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
    return {
        QStringLiteral("UPDATE LANCCONTLALUR SET CDCONTCTBL = (SELECT C.CDCONTCTBL FROM CONTASLANCPARTEA C "
                       "WHERE C.NRSEQCONTLALURA = LANCCONTLALUR.NRSEQCONTLALURA) "
                       "WHERE CDCONTCTBL IS NULL OR CDCONTCTBL = ''"),
    };
}

// The accounting profit typed for a period and tax where no ECD gives it.
QStringList version6()
{
    return {
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS LUCROCONTABIL (CDEMPRESA VARCHAR(2) NOT NULL, NRANO INTEGER NOT NULL, "
            "IDPERIODO VARCHAR(3) NOT NULL, IDTRIBUTO VARCHAR(1) NOT NULL, "
            "VRLUCRO DOUBLE PRECISION NOT NULL, PRIMARY KEY (CDEMPRESA, NRANO, IDPERIODO, IDTRIBUTO))"),
    };
}

const char* const allTables[] = {"LUCROCONTABIL", "AUDITORIA", "USUARIO",     "LANCCONTLALUR", "CONTASLANCPARTEA",
                                 "LANCPARTEA",    "MOVPARTEB", "SALDOPARTEB", "TABELAPADRAO",  "LANCCONTABIL",
                                 "CONTCTBL",      "EMPRESA",   "SEQUENCIA",   "VERSAOESQUEMA"};

} // namespace

void Schema::upgrade(Database& db)
{
    Transaction t(db, true);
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
    if (!hasVersionTable) {
        db.execDirect(QStringLiteral("CREATE TABLE VERSAOESQUEMA (NRVERSAO INTEGER NOT NULL)"));
        db.execDirect(QStringLiteral("INSERT INTO VERSAOESQUEMA (NRVERSAO) VALUES (0)"));
    }
    const int version = db.scalar(QStringLiteral("SELECT NRVERSAO FROM VERSAOESQUEMA")).toInt();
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
        for (const QString& sql : Audit::schema(db.isPostgres())) {
            db.execDirect(sql);
        }
        // What was stored before the trail existed is marked as such.
        if (version >= 1) {
            Audit::recordUnaudited(db, QStringLiteral("anterior à auditoria"));
        }
    }
    if (version < 6) {
        for (const QString& sql : version6()) {
            db.execDirect(sql);
        }
    }
    db.run(QStringLiteral("UPDATE VERSAOESQUEMA SET NRVERSAO = ?"), {currentVersion});
    t.commit();
}

void Schema::dropAll(Database& db)
{
    Transaction t(db, true);
    for (const char* table : allTables) {
        db.execDirect(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)));
    }
    t.commit();
}

} // namespace server
