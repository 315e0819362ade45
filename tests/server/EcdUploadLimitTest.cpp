// The ECD a connection sends in pieces has a ceiling (--max-ecd-upload, in MiB): a user who may
// write cannot fill the server's temporary disk; and --import-ecd's file that cannot be opened.
// On a real lalur-server.
#include "EcdFileGenerator.h"
#include "NetConnection.h"
#include "TestServer.h"

#include <QDate>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kModule = QStringLiteral("FSC41500.rdmLalurA");

// One ImportaECD call; the error's code and text when refused (code 0 when answered).
struct Answer {
    int code = 0;
    QString text;
    QString token;
};

Answer piece(rpc::TNetConnection& c, const QString& token, const QByteArray& bytes, double last)
{
    QVariantList args{
        QStringLiteral("01"), QStringLiteral("ecd.txt"), token, QString::fromLatin1(bytes.toBase64()), last, 0.0};
    Answer a;
    try {
        c.call(QStringLiteral("ImportaECD"), args);
        a.token = args.at(2).toString();
    } catch (const rpc::RpcError& e) {
        a.code = e.code();
        a.text = e.Message();
    }
    return a;
}

} // namespace

TEST(EcdUploadLimit, AnUploadBeyondTheCeilingIsDroppedWithAPortugueseRefusalAndASmallerOneImports)
{
    testsupport::TestServer server;
    server.setExtraArguments({QStringLiteral("--max-ecd-upload"), QStringLiteral("1")});
    server.start();
    rpc::TNetConnection c;
    c.ServerName = kModule;
    c.Port = server.port();

    const QByteArray half(600 * 1024, 'x');
    const Answer first = piece(c, QString(), half, 0);
    ASSERT_EQ(first.code, 0) << first.text.toStdString();
    const Answer second = piece(c, first.token, half, 0);
    EXPECT_EQ(second.code, rpc::ServerRefusal);
    EXPECT_TRUE(second.text.contains(QStringLiteral("passa do limite de 1 MiB"))) << second.text.toStdString();
    // The refused upload is gone: its token finishes nothing.
    const Answer after = piece(c, first.token, QByteArray(), 1);
    EXPECT_EQ(after.code, rpc::ServerRefusal);
    EXPECT_FALSE(after.text.contains(QStringLiteral("limite")));

    // A whole file below the ceiling still imports, in one piece.
    const auto books = [&server] {
        return server.query(QStringLiteral("SELECT COUNT(*) FROM ESCRITURACAO WHERE CDEMPRESA = '01'"))
            .value(0)
            .value(0)
            .toInt();
    };
    const int before = books();
    EcdBooks small;
    small.year = 2001;
    small.months = 1;
    const QByteArray file = ecdFile(small);
    ASSERT_LT(file.size(), 1024 * 1024);
    const Answer whole = piece(c, QString(), file, 1);
    EXPECT_EQ(whole.code, 0) << whole.text.toStdString();
    EXPECT_EQ(books(), before + 1);
}

TEST(EcdUploadLimit, TheCeilingMustBeAPositiveNumberOfMiB)
{
    testsupport::TestServer server;
    server.start(false);
    QString out;
    EXPECT_NE(
        server.runTool({QStringLiteral("--max-ecd-upload"), QStringLiteral("0"), QStringLiteral("--check")}, &out), 0);
    EXPECT_TRUE(out.contains(QStringLiteral("--max-ecd-upload espera um número inteiro positivo")))
        << out.toStdString();
}

// An ECD that cannot be opened is named in Portuguese, not with the system's English reason.
TEST(EcdImportCommand, AFileThatCannotBeOpenedIsNamedInPortuguese)
{
    testsupport::TestServer server;
    server.start(false);
    QTemporaryDir dir;
    const struct {
        QString path;
        const char* reason;
    } cases[] = {{dir.filePath(QStringLiteral("ausente.txt")), "o arquivo não existe"}, {dir.path(), "é uma pasta"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        QString out;
        EXPECT_EQ(
            server.runTool({QStringLiteral("--import-ecd"), c.path, QStringLiteral("--company"), QStringLiteral("01")},
                           &out),
            1);
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.reason))) << out.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("No such"))) << out.toStdString();
    }
}
