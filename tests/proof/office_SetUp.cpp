// The office set-up of docs/server.md: PostgreSQL, TLS, two users with a company each.
#include "DataPacket.h"
#include "NetConnection.h"
#include "PrivatePostgres.h"
#include "RpcError.h"
#include "TestServer.h"

#include <QDate>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// A failing program is reported with EXPECT, which does not stop the test; what it printed is
// returned in either case.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << " " << args.join(QLatin1Char(' ')).toStdString();
    return QString::fromUtf8(p.readAll());
}

// The adjustments of the company this year, or the refusal's text.
QString load(const QString& user, const QString& password, quint16 port, const QString& fingerprint,
             const QString& company)
{
    // A new connection for each call, so each load logs in afresh with the user and password
    // given. A refusal is returned as text like a success, which lets the test compare both as
    // strings.
    rpc::TNetConnection net;
    net.ServerName = QStringLiteral("FSC41500.rdmLalurA");
    net.Port = port;
    net.User = user;
    net.Password = password;
    // The certificate is self-signed, so the client is given the fingerprint of the very
    // certificate the server was started with.
    net.Tls = rpc::TlsClientSettings{true, {}, fingerprint};
    const int year = QDate::currentDate().year();
    try {
        const QVariantList r = net.call(QStringLiteral("GetLancParteA"),
                                        {company, QDate(year, 1, 1), QDate(year, 12, 31), QStringLiteral("I")})
                                   .toList();
        // The first item of the reply is the packet with the rows; a company without adjustments
        // gives "0 lançamentos", which is not a refusal.
        return QStringLiteral("%1 lançamentos").arg(r.value(0).value<classlib::TDataPacket>().rows().size());
    } catch (const rpc::RpcError& e) {
        return e.Message();
    }
}

} // namespace

TEST(OfficeSetUp, TwoUsersReachTheirOwnCompanyOverTls)
{
    const QString database = PrivatePostgres::freshDatabase(
        QStringLiteral("office_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
    if (database.isEmpty()) {
        GTEST_SKIP() << "PostgreSQL is not available";
    }
    // Declared before the server, so the key and the certificate are deleted only after the server
    // object is gone.
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("lalur-key.pem"));
    const QString cert = dir.filePath(QStringLiteral("lalur-cert.pem"));
    // With -x509 the request signs itself, and -nodes leaves the key without a passphrase, so no
    // one has to type one when the server starts.
    run(QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
         QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("825"), QStringLiteral("-subj"),
         QStringLiteral("/CN=servidor"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:servidor"),
         QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});

    testsupport::TestServer server;
    server.start(true, database); // --init-demo, then a first start on loopback
    server.addUser(QStringLiteral("ana"), QStringLiteral("senha-da-ana"), QStringLiteral("01"));
    server.addUser(QStringLiteral("bruno"), QStringLiteral("senha-do-bruno"), QStringLiteral("02"));
    QString users;
    server.runTool({QStringLiteral("--list-users")}, &users);
    // The tabs on both sides of 01 make this a match of the whole company field, not of a part of
    // it.
    EXPECT_TRUE(users.contains(QStringLiteral("ana\t01\t"))) << users.toStdString();
    EXPECT_TRUE(users.contains(QStringLiteral("bruno\t02\t"))) << users.toStdString();

    server.setExtraArguments({QStringLiteral("--listen"), QStringLiteral("0.0.0.0"), QStringLiteral("--tls-cert"), cert,
                              QStringLiteral("--tls-key"), key});
    // The address and TLS arguments are for the next start, so the running server, still on
    // loopback, has to be started again before the loads.
    server.restart();
    const QString printed =
        run(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-in"), cert, QStringLiteral("-noout"),
                                        QStringLiteral("-fingerprint"), QStringLiteral("-sha256")});
    // Takes the hex pairs and colons after the equals sign; from "Fingerprint=AB:CD" it keeps
    // "AB:CD", whatever label stands in front.
    const auto match = QRegularExpression(QStringLiteral("=([0-9A-Fa-f:]+)")).match(printed);
    ASSERT_TRUE(match.hasMatch()) << printed.toStdString();
    const QString fingerprint = match.captured(1);

    // Each user is tried on both companies. The own one answers with a count, the other with a
    // refusal naming it, so the limit is shown to follow the user and not the company.
    EXPECT_EQ(
        load(QStringLiteral("ana"), QStringLiteral("senha-da-ana"), server.port(), fingerprint, QStringLiteral("01")),
        QStringLiteral("8 lançamentos"));
    EXPECT_TRUE(
        load(QStringLiteral("ana"), QStringLiteral("senha-da-ana"), server.port(), fingerprint, QStringLiteral("02"))
            .contains(QStringLiteral("não tem acesso à empresa 02")));
    EXPECT_EQ(load(QStringLiteral("bruno"), QStringLiteral("senha-do-bruno"), server.port(), fingerprint,
                   QStringLiteral("02")),
              QStringLiteral("0 lançamentos"));
    EXPECT_TRUE(load(QStringLiteral("bruno"), QStringLiteral("senha-do-bruno"), server.port(), fingerprint,
                     QStringLiteral("01"))
                    .contains(QStringLiteral("não tem acesso à empresa 01")));
    // A valid user with another user's password: the login itself is refused, with a text that
    // does not say which of the two was wrong.
    EXPECT_EQ(
        load(QStringLiteral("bruno"), QStringLiteral("senha-da-ana"), server.port(), fingerprint, QStringLiteral("02")),
        QStringLiteral("Usuário ou senha inválidos."));
}
