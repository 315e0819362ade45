// lalur-ecf's command line: subcommands, help, and the exit status of bad arguments.
#include "EcfCommand.h"
#include "EcfFixture.h"

// Runs the command through runEcf and checks the exit status, standard output and standard error a
// caller would see. The help test needs no database and is a plain test. The bad-argument cases
// take the database path from the fixture, so that a run can get as far as the mistake under test.
// A refused run must end with 2, say why on standard error and print nothing on standard output.
class CommandTest : public EcfFixture {};
// With a single driver in the list, the parameterized test below runs once.
INSTANTIATE_TEST_SUITE_P(Drivers, CommandTest, ::testing::Values("sqlite"), driverName);

TEST(CommandHelp, ListsTheSubcommandsAndTheirOptions)
{
    const EcfRun help = runEcf({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    const QString text = QString::fromUtf8(help.out);
    EXPECT_TRUE(text.contains(QLatin1String("export"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("check"))) << text.toStdString();
    const EcfRun sub = runEcf({QStringLiteral("export"), QStringLiteral("--help")});
    EXPECT_EQ(sub.exitCode, 0);
    for (const char* option : {"--database", "--company", "--year", "--periods", "--tax", "--out"}) {
        EXPECT_TRUE(QString::fromUtf8(sub.out).contains(QLatin1String(option))) << option;
    }
    // An empty command line counts as bad arguments, not as a request for help: it ends with 2
    // where --help ends with 0.
    EXPECT_EQ(runEcf({}).exitCode, 2);
}

TEST_P(CommandTest, BadArgumentsEndWithStatusTwoAndSayWhy)
{
    const QString db = database;
    struct Case {
        QStringList args;
        const char* says;
    };
    // One mistake to a row, with good arguments around it, so that the message can be tied to its
    // cause: year 25 comes with a real database and company 01. The last row adds a suffix to the
    // real path to name a file that is not there.
    const Case cases[] = {
        {{QStringLiteral("exportar")}, "subcomando desconhecido: exportar"},
        {{QStringLiteral("export"), QStringLiteral("--company"), QStringLiteral("01"), QStringLiteral("--year"),
          QStringLiteral("2025")},
         "--database deve ser informado."},
        {{QStringLiteral("check"), QStringLiteral("--database"), db, QStringLiteral("--year"), QStringLiteral("2025")},
         "--company deve ser informado."},
        {{QStringLiteral("check"), QStringLiteral("--database"), db, QStringLiteral("--company"), QStringLiteral("01"),
          QStringLiteral("--year"), QStringLiteral("25")},
         "ano inválido: 25"},
        {{QStringLiteral("check"), QStringLiteral("--database"), db, QStringLiteral("--company"), QStringLiteral("01"),
          QStringLiteral("--year"), QStringLiteral("2025"), QStringLiteral("--tax"), QStringLiteral("IR")},
         "--tax deve ser IRPJ, CSLL ou both"},
        {{QStringLiteral("export"), QStringLiteral("--database"), db, QStringLiteral("--company"), QStringLiteral("01"),
          QStringLiteral("--year"), QStringLiteral("2025"), QStringLiteral("--periods"), QStringLiteral("monthly")},
         "--periods deve ser annual ou quarterly"},
        {{QStringLiteral("export"), QStringLiteral("--database"), db, QStringLiteral("--company"), QStringLiteral("01"),
          QStringLiteral("--year"), QStringLiteral("2025"), QStringLiteral("--unknown")},
         "opção desconhecida: --unknown"},
        {{QStringLiteral("check"), QStringLiteral("--database"), db, QStringLiteral("--company"), QStringLiteral("99"),
          QStringLiteral("--year"), QStringLiteral("2025")},
         "Empresa 99 não cadastrada."},
        {{QStringLiteral("check"), QStringLiteral("--database"), db + QStringLiteral(".absent"),
          QStringLiteral("--company"), QStringLiteral("01"), QStringLiteral("--year"), QStringLiteral("2025")},
         "não existe"},
    };
    for (const Case& c : cases) {
        const EcfRun r = runEcf(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(QLatin1Char(' ')).toStdString();
        // The expected texts carry accents, as in "ano inválido", so they are decoded as UTF-8
        // before the search.
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << c.says << " / " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.says;
    }
}
