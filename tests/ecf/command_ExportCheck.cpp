// lalur-ecf export and check on the demo database, on both drivers.
#include "BlockMExport.h"
#include "EcfCommand.h"
#include "EcfFixture.h"
#include "QtPrinters.h"
#include "Schema.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

class ExportCheckCommandTest : public EcfFixture {
protected:
    QStringList args(const char* subcommand, const char* company) const
    {
        return {QString::fromLatin1(subcommand), QStringLiteral("--database"), database,
                QStringLiteral("--company"),     QString::fromLatin1(company), QStringLiteral("--year"),
                QString::number(kYear)};
    }
};
ECF_ON_BOTH_DRIVERS(ExportCheckCommandTest);

TEST_P(ExportCheckCommandTest, ExportsTheCleanCompanyToAFileOrStandardOutput)
{
    const QByteArray expected =
        ecf::BlockMExport(selection(), ecf::PeriodKind::Annual, ecf::AccountNatures::usualChart()).file();
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("bloco-m.txt"));
    const EcfRun toFile = runEcf(args("export", "01") << QStringLiteral("--out") << out);
    EXPECT_EQ(toFile.exitCode, 0) << toFile.err.toStdString();
    EXPECT_TRUE(toFile.err.isEmpty()) << toFile.err.toStdString();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), expected);
    const EcfRun toStdout = runEcf(args("export", "01"));
    EXPECT_EQ(toStdout.exitCode, 0);
    EXPECT_EQ(toStdout.out, expected);

    const EcfRun check = runEcf(args("check", "01"));
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(check.out), QStringLiteral("Nenhuma inconsistência encontrada.\n"));
}

// Company 02 of the demo holds a case of every rule but the invalid stored value (which the
// server refuses to store), an unreadable formula and the rules of the Part B register.
TEST_P(ExportCheckCommandTest, CheckOfTheFindingsCompanyReportsEveryRuleAndEndsWithOne)
{
    const EcfRun check = runEcf(args("check", "02") << QStringLiteral("--format") << QStringLiteral("json"));
    EXPECT_EQ(check.exitCode, 1) << check.err.toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(check.out).object();
    QSet<QString> fired;
    for (const QJsonValue& v : doc.value(QStringLiteral("findings")).toArray()) {
        const QJsonObject f = v.toObject();
        fired.insert(f.value(QStringLiteral("rule")).toString());
        EXPECT_FALSE(f.value(QStringLiteral("message")).toString().isEmpty());
        // A Part A line opens its adjustment; a Part B account's or movement's finding has none.
        if (f.value(QStringLiteral("record")).toString().startsWith(QLatin1String("M3"))) {
            EXPECT_GT(f.value(QStringLiteral("adjustment")).toDouble(), 0)
                << f.value(QStringLiteral("rule")).toString().toStdString();
        }
    }
    QSet<QString> all;
    for (const ecf::Rule& r : ecf::rules::all()) {
        all.insert(r.id);
    }
    // Values the server refuses to store: the demo holds none (the rule fixtures cover them).
    all.remove(QStringLiteral("VALOR_INVALIDO"));
    all.remove(QStringLiteral("VALOR_NEGATIVO"));
    // The standard table is every company's: a formula it cannot read would touch company 01 too;
    // the ECD gives company 02's year its profit (rules_Fixtures has a compensation without one).
    all.remove(QStringLiteral("FORMULA_INVALIDA"));
    all.remove(QStringLiteral("LUCRO_NAO_INFORMADO"));
    // The loss of a period against its PF/BC movements (rules_Fixtures).
    all.remove(QStringLiteral("PREJUIZO_FISCAL"));
    // Only an accepted re-import of the books makes this one (tests/ecf/books_ImportedChart).
    all.remove(QStringLiteral("LANCAMENTO_ALTERADO_NA_ECD"));
    for (const QString& rule : all) {
        EXPECT_TRUE(fired.contains(rule)) << rule.toStdString();
    }
    EXPECT_GT(doc.value(QStringLiteral("errors")).toInt(), 0);
    EXPECT_GT(doc.value(QStringLiteral("warnings")).toInt(), 0);

    // Export still writes the block and lists the findings on standard error.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("bloco-m.txt"));
    const EcfRun exported = runEcf(args("export", "02") << QStringLiteral("--out") << out << QStringLiteral("--periods")
                                                        << QStringLiteral("quarterly"));
    EXPECT_EQ(exported.exitCode, 1);
    EXPECT_TRUE(exported.err.contains(QStringLiteral("VALOR_DETALHADO"))) << exported.err.toStdString();
    EXPECT_TRUE(QFile::exists(out));
}

TEST_P(ExportCheckCommandTest, AFileThatCannotBeWrittenEndsWithTwoAndLeavesNothing)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("absent/bloco-m.txt"));
    const EcfRun r = runEcf(args("export", "01") << QStringLiteral("--out") << out);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("não foi possível gravar"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
}

// A register that no server has upgraded since the company's own books came (schema 4) is
// refused by every subcommand with how to upgrade it, not with the SQL error of a missing column.
TEST_P(ExportCheckCommandTest, ARegisterOfAnOlderSchemaSaysHowToUpgradeIt)
{
    db->run(QStringLiteral("UPDATE VERSAOESQUEMA SET NRVERSAO = 3"));
    QTemporaryDir dir;
    for (const QStringList& command :
         {args("check", "01"), args("export", "01"),
          args("report", "01") << QStringLiteral("--pdf") << dir.filePath(QStringLiteral("lista.pdf"))}) {
        SCOPED_TRACE(command.first().toStdString());
        const EcfRun r = runEcf(command);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("está na versão 3 do esquema"))
                    && r.err.contains(QStringLiteral("lalur-server --database")))
            << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("column"))) << r.err.toStdString();
    }
    server::Schema::upgrade(*db);
    EXPECT_EQ(runEcf(args("check", "01")).exitCode, 0);
}
