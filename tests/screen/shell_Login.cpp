// The login the host asks for when the server has users, over TLS with a pinned certificate.
#include "ScreenFixture.h"

#include "HostSettings.h"
#include "LoginDialog.h"
#include "ServerAccess.h"
#include "TestCertificate.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

class LoginTest : public ScreenFixture {
protected:
    bool createScreenInSetUp() const override { return false; }

    void SetUp() override
    {
        ScreenFixture::SetUp();
        server().setExtraArguments(
            {QStringLiteral("--tls-cert"), certificate.certFile(), QStringLiteral("--tls-key"), certificate.keyFile()});
        ASSERT_NO_THROW(server().start(true));
        ASSERT_NO_THROW(server().addUser(QStringLiteral("ana"), QStringLiteral("senha-da-ana"), QStringLiteral("01")));
        HostSettings::setWebPort(server().port());
        HostSettings::setUser(QStringLiteral("ana"));
        HostSettings::setTlsFingerprint(certificate.fingerprint());
        ServerAccess::forgetLogin();
    }

    void TearDown() override
    {
        ServerAccess::forgetLogin();
        ScreenFixture::TearDown();
    }

    testsupport::TestCertificate certificate;
};

} // namespace

TEST_F(LoginTest, TheUserTypesThePasswordAndTheScreenLoads)
{
    // What the user meets in each dialog, and the password typed there.
    QStringList reasons;
    QStringList names;
    const QStringList typed{QStringLiteral("errada"), QStringLiteral("senha-da-ana")};
    QTimer hands;
    hands.setInterval(20);
    QObject::connect(&hands, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<LoginDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || reasons.size() >= typed.size()) {
            return;
        }
        // The offscreen platform activates no window by itself; a desktop does.
        QApplication::setActiveWindow(dialog);
        reasons << dialog->findChild<QLabel*>(QStringLiteral("lblMotivo"))->text();
        names << dialog->findChild<QLineEdit*>(QStringLiteral("edtUsuario"))->text();
        QWidget* field = QApplication::focusWidget();
        EXPECT_EQ(field, dialog->findChild<QLineEdit*>(QStringLiteral("edtSenha"))) << "the password is not focused";
        if (!field) {
            dialog->reject();
            return;
        }
        QTest::keyClicks(field, typed.at(reasons.size() - 1));
        QTest::keyClick(field, Qt::Key_Return);
    });
    hands.start();
    openScreen();
    hands.stop();
    ASSERT_EQ(reasons.size(), 2);
    EXPECT_EQ(reasons.at(0), QStringLiteral("O servidor exige usuário e senha."));
    EXPECT_EQ(reasons.at(1), QStringLiteral("Usuário ou senha inválidos."));
    EXPECT_EQ(names, QStringList({QStringLiteral("ana"), QStringLiteral("ana")}))
        << "the INI's user pre-fills the name";
    load();
    EXPECT_EQ(screen()->cdsLancParteA->RecordCount(), 8);

    // A new connection of the same session logs in again without asking: the connection's own rule,
    // reached by closing it directly.
    screen()->netLalurA->Close();
    EXPECT_NO_THROW(screen()->netLalurA->call(QStringLiteral("getProximoCodigo"), {}));
    EXPECT_EQ(reasons.size(), 2);
}
