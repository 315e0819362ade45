// The user and audit commands of lalur-server, and the audit rule of the checker.
#include "Database.h"
#include "NetConnection.h"
#include "Schema.h"
#include "TestServer.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The server creates a demo database and keeps running while the tests reach the same file in two
// ways: through the command line tool and through direct SQL.
class UsersCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.start();
        settings.database = server.databasePath();
    }
    QVariant scalar(const QString& sql, const QVariantList& values = {})
    {
        // A new connection for each query, closed on return, reads what the tool's process has
        // written and leaves nothing open for the next command.
        server::Database db(settings);
        return db.scalar(sql, values);
    }
    int tool(const QStringList& args, const QByteArray& input = {})
    {
        // Cleared first, so the checks after a call see the text of that run alone. The return
        // value is the exit status of the tool.
        output.clear();
        return server.runTool(args, &output, input);
    }

    testsupport::TestServer server;
    server::DatabaseSettings settings;
    QString output;
};

} // namespace

TEST_F(UsersCommand, PasswordsComeFromStandardInputAndAreKeptOnlyAsArgon2idHashes)
{
    // The blank after the comma in "01, 02" is dropped on the way in: the list below prints
    // "01,02".
    ASSERT_EQ(tool({QStringLiteral("--add-user"), QStringLiteral("ana"), QStringLiteral("--companies"),
                    QStringLiteral("01, 02")},
                   "segredo-longo\n"),
              0)
        << output.toStdString();
    ASSERT_EQ(tool({QStringLiteral("--add-user"), QStringLiteral("leitor"), QStringLiteral("--read-only")}, "outra\n"),
              0);
    // Read from the table itself, since the tool's own output would not show what is stored. The
    // prefix is the one that encoded Argon2id hashes start with.
    const QString hash = scalar(QStringLiteral("SELECT DSSENHA FROM USUARIO WHERE NMUSUARIO = 'ana'")).toString();
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$"))) << hash.toStdString();
    EXPECT_FALSE(hash.contains(QStringLiteral("segredo")));
    EXPECT_EQ(tool({QStringLiteral("--list-users")}), 0);
    // One line per user with tabs between name, companies and rights. A user added without
    // --companies is listed with "all".
    EXPECT_EQ(output, QStringLiteral("ana\t01,02\tleitura e gravação\nleitor\tall\tsomente leitura\n"));

    // Refusals leave the users as they were.
    EXPECT_EQ(
        tool({QStringLiteral("--add-user"), QStringLiteral("bia"), QStringLiteral("--companies"), QStringLiteral("1")},
             "x\n"),
        1);
    // No input at all and an empty line are both refused with status 1, so a forgotten password
    // never creates a user.
    EXPECT_EQ(tool({QStringLiteral("--add-user"), QStringLiteral("bia")}), 1) << "no password on standard input";
    EXPECT_TRUE(output.contains(QStringLiteral("Senha não informada"))) << output.toStdString();
    EXPECT_EQ(tool({QStringLiteral("--add-user"), QStringLiteral("bia")}, "\n"), 1) << "an empty password";
    EXPECT_EQ(tool({QStringLiteral("--companies"), QStringLiteral("01")}), 1) << "--companies without --add-user";
    // Still ana and leitor: none of the refused commands added bia, not even the one whose
    // password was given but whose company was "1" and not "01".
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM USUARIO")).toInt(), 2);

    EXPECT_EQ(tool({QStringLiteral("--remove-user"), QStringLiteral("leitor")}), 0);
    // Removing a name that is no longer there is an error, not a silent success.
    EXPECT_EQ(tool({QStringLiteral("--remove-user"), QStringLiteral("leitor")}), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM USUARIO")).toInt(), 1);
}

TEST_F(UsersCommand, AuditPrintsTheTrailByCompanyDayAndKey)
{
    // No user is set on this client, which is why its row in the trail carries "(anônimo)".
    rpc::TNetConnection c;
    c.ServerName = QStringLiteral("FSC41500.rdmLalurA");
    c.Port = server.port();
    c.call(QStringLiteral("AtualizaParteB"), {QStringLiteral("01"), 2.0});
    ASSERT_EQ(tool({QStringLiteral("--audit"), QStringLiteral("--company"), QStringLiteral("01"),
                    QStringLiteral("--key"), QStringLiteral("2")}),
              0);
    // The output ends with a line end, and skipping empty parts keeps that from counting as a
    // sixth line.
    QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The header, the demo's rows numbered 2 (adjustment, line, entry) and this call's row.
    ASSERT_EQ(lines.size(), 5) << output.toStdString();
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("data\tusuário\t")));
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("\t--init-demo\tLANCPARTEA\t2\t01\tinclusão\t")))
        << lines.at(1).toStdString();
    EXPECT_TRUE(
        lines.at(4).contains(QStringLiteral("(anônimo)\t127.0.0.1\tAtualizaParteB\tMOVPARTEB\t2\t01\tsem alteração")))
        << lines.at(4).toStdString();
    ASSERT_EQ(tool({QStringLiteral("--audit"), QStringLiteral("--company"), QStringLiteral("02")}), 0);
    EXPECT_EQ(output.count(QLatin1Char('\n')), 1) << "company 02 has no rows";

    // Every row in the trail was written by this test's own run, so a start date of tomorrow
    // leaves none of them.
    const QString tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
    ASSERT_EQ(tool({QStringLiteral("--audit"), QStringLiteral("--since"), tomorrow}), 0);
    EXPECT_EQ(output.count(QLatin1Char('\n')), 1) << "only the header";
    // A word that is not an ISO date is refused with status 1 and not read as "no limit".
    EXPECT_EQ(tool({QStringLiteral("--audit"), QStringLiteral("--since"), QStringLiteral("ontem")}), 1);
}

TEST_F(UsersCommand, CheckerFindsAdjustmentsWrittenPastTheTrail)
{
    // The untouched demo must pass first; otherwise the findings below could not be put down to
    // the two statements.
    EXPECT_EQ(tool({QStringLiteral("--check")}), 0) << output.toStdString();
    {
        // The inner block closes this connection before the checker runs on the same file.
        server::Database db(settings);
        // Direct SQL changes the amount without adding an audit row, so adjustment 3 no longer
        // matches its last one. The next statement does the opposite: adjustment 5 stays and its
        // audit rows go.
        db.run(QStringLiteral("UPDATE LANCPARTEA SET VRLANCAMENT = 1 WHERE NRSEQLALURA = 3"));
        db.run(QStringLiteral("DELETE FROM AUDITORIA WHERE NMTABELA = 'LANCPARTEA' AND DSCHAVE = '5'"));
    }
    EXPECT_EQ(tool({QStringLiteral("--check")}), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("Lançamento 3 difere do último registro da auditoria.")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Lançamento 5 sem registro na auditoria."))) << output.toStdString();
}

TEST_F(UsersCommand, AnUpgradedDatabaseMarksWhatPredatesTheTrail)
{
    // The server has the database open, so it is stopped before its tables are dropped.
    server.stop();
    {
        server::Database db(settings);
        // Without the two tables and with version 1, the file looks like one made before users and
        // audit existed.
        db.execDirect(QStringLiteral("DROP TABLE AUDITORIA"));
        db.execDirect(QStringLiteral("DROP TABLE USUARIO"));
        db.execDirect(QStringLiteral("UPDATE VERSAOESQUEMA SET NRVERSAO = 1"));
    }
    // This run is the first to open the file after that. Status 0 shows that the upgrade gave the
    // old adjustments audit rows, as the checker reports an adjustment that has none.
    EXPECT_EQ(tool({QStringLiteral("--check")}), 0) << output.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM AUDITORIA WHERE NMMETODO = ? AND NMTABELA = 'LANCPARTEA'"),
                     {QStringLiteral("anterior à auditoria")})
                  .toInt(),
              16);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NRVERSAO FROM VERSAOESQUEMA")).toInt(), server::Schema::currentVersion);
}

TEST_F(UsersCommand, ANameNoUserMayHaveIsRefusedWithStatus2AndNoServerStarts)
{
    // An empty name, a leading blank, a line break inside and 41 letters.
    for (const QString& name : {QString(), QStringLiteral(" ana"), QStringLiteral("ana\nbruno"), QString(41, 'a')}) {
        SCOPED_TRACE(name.toStdString());
        // Status 2 sets a malformed name apart from the refusals that end with 1, although a
        // password is supplied here.
        EXPECT_EQ(tool({QStringLiteral("--add-user"), name}, "segredo\n"), 2);
        EXPECT_TRUE(output.contains(QStringLiteral("Nome de usuário inválido"))) << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("listening"))) << output.toStdString();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM USUARIO")).toInt(), 0);
}

TEST_F(UsersCommand, TheRegisterAndItsWalAndSharedMemoryAreTheOwnersOnly)
{
    // The server of the fixture created its database; it has it open, so the WAL files exist.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        // stat() takes the bytes of the path, so the name is converted to the file system's
        // encoding.
        const QByteArray path = QFile::encodeName(server.databasePath() + suffix);
        SCOPED_TRACE(path.toStdString());
        struct stat st {};
        ASSERT_EQ(::stat(path.constData(), &st), 0);
        // The mask drops the file type bits; 0600 is read and write for the owner and nothing for
        // group and others.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}
