// A desk of the office set-up: the host with only the server's address, the user and the pinned
// certificate in its settings (no database) opens the screen, looks up companies and accounts,
// prints and exports block M, all through the server, as a user does it; company 02, not
// granted to the user, shows in no lookup, list or file.
#include "BlockMExport.h"
#include "ClientDataSet.h"
#include "FiscalFixture.h"
#include "HostSettings.h"
#include "ScreenDriver.h"
#include "ServerAccess.h"
#include "TDBGrid.h"
#include "TForm.h"
#include "TPageControl.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"
#include "TestCertificate.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

using testsupport::ScreenDriver;

namespace {

// Walks the rows from first to last in the lookup's own order, so an index in the returned list is
// also the row's position counted from 0; an empty lookup gives an empty list. The walk leaves the
// dataset at its end.
QStringList offeredCodes(classlib::TDataSource* source, const QString& field)
{
    QStringList out;
    classlib::TClientDataSet* ds = source->DataSet();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        out << ds->FieldByName(field)->AsString();
    }
    return out;
}

} // namespace

class OfficeDeskTest : public FiscalFixture {
protected:
    // The base class runs first because the lines below change the server and settings it leaves
    // behind.
    void SetUp() override
    {
        FiscalFixture::SetUp();
        server.addUser(QStringLiteral("ana"), QStringLiteral("senha-da-ana"), QStringLiteral("01"));
        // The arguments must be set before the restart, since a process reads its command line
        // only when it starts. The port is read after it for the same reason.
        server.setExtraArguments(
            {QStringLiteral("--tls-cert"), certificate.certFile(), QStringLiteral("--tls-key"), certificate.keyFile()});
        server.restart();
        // What docs/server.md's desk holds: no database.
        HostSettings::reset();
        HostSettings::setWebURL(QStringLiteral("127.0.0.1"));
        HostSettings::setWebPort(server.port());
        HostSettings::setUser(QStringLiteral("ana"));
        // The pin must come from the same certificate object whose files the server was started
        // with, or the two would not match.
        HostSettings::setTlsFingerprint(certificate.fingerprint());
        // A login remembered from before would keep the prompt from being asked, and the count of
        // logins would stay at 0.
        ServerAccess::forgetLogin();
        ServerAccess::setLoginPrompt([this](QString& user, QString& password, const QString&) {
            ++logins;
            EXPECT_EQ(user, QStringLiteral("ana")) << "pre-filled from the settings";
            password = QStringLiteral("senha-da-ana");
            return true;
        });
    }

    // The prompt captures this fixture, so it is cleared before the fixture goes away. The driver,
    // which works on the screen, goes before the base class takes down the rest.
    void TearDown() override
    {
        driver.reset();
        ServerAccess::setLoginPrompt({});
        ServerAccess::forgetLogin();
        FiscalFixture::TearDown();
    }

    // The screen as the host opens it from its menu.
    classlib::TForm* openScreen()
    {
        // The form is looked up by its object name among all the application's widgets. When it is
        // not there the driver stays null, so a test must check the result before it calls
        // widget() or retypeCompany().
        loader->load(QStringLiteral("fsc41500"));
        loader->callIniProc();
        for (QWidget* w : QApplication::allWidgets()) {
            if (auto* form = qobject_cast<classlib::TForm*>(w);
                form && form->objectName() == QLatin1String("frmLalurA")) {
                driver = std::make_unique<ScreenDriver>(form);
                return form;
            }
        }
        return nullptr;
    }

    template <class T>
    T* widget(const char* name) const
    {
        // EXPECT is used because a fatal ASSERT can only stand in a function returning void; a
        // missing widget is reported by name and null goes back to the caller.
        T* w = driver->find<T>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    void retypeCompany(const QString& code)
    {
        QWidget* edit = widget<QWidget>("medCdEmpresa");
        ASSERT_TRUE(driver->focus(edit));
        // Home and then Shift+End select the whole text, so the typed code replaces the old one.
        // Tab then leaves the field, which is when the code is checked.
        driver->pressKey(Qt::Key_Home);
        driver->pressKey(Qt::Key_End, Qt::ShiftModifier);
        driver->typeText(code);
        driver->pressTab();
    }

    testsupport::TestCertificate certificate;
    // Null until openScreen() has found the form.
    std::unique_ptr<ScreenDriver> driver;
    int logins = 0;
};

// One session in sequence: each part starts from the screen as the part before left it. Every
// dialog's answer is queued before the click or menu choice that opens it, because the dialog runs
// inside that call.
TEST_F(OfficeDeskTest, TheDeskReachesTheRegisterOnlyThroughTheServer)
{
    classlib::TForm* form = openScreen();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(logins, 1) << "one login for the screen and the host's lookups";
    EXPECT_EQ(ScreenDriver::text(widget<QWidget>("medNmEmpresa")), QStringLiteral("Empresa Demonstração Ltda."));

    // The company lookup offers the granted company only.
    QStringList companies;
    dialogs->expectLookup([&](classlib::TDataSource* source) {
        companies = offeredCodes(source, QStringLiteral("CDEMPRESA"));
        return 0;
    });
    driver->click(widget<classlib::TSpeedButton>("btpEmpresa"));
    // Comparing the joined codes checks content, order and number at once: a second company would
    // give "01 02".
    EXPECT_EQ(companies.join(QLatin1Char(' ')).toStdString(), "01");

    // Typed, company 02 is as one not registered.
    dialogs->expectError(QStringLiteral("Empresa não cadastrada."));
    retypeCompany(QStringLiteral("02"));
    EXPECT_EQ(driver->focused(), widget<QWidget>("medCdEmpresa"));
    // The valid code goes back in so that the focus can leave the header for the list.
    retypeCompany(QStringLiteral("01"));
    auto* list = widget<classlib::TDBGrid>("dbgPadrao");
    ASSERT_TRUE(driver->focus(list)) << "leaving the header loads the selection";
    ASSERT_TRUE(ScreenDriver::waitUntil([&] { return ScreenDriver::rowCount(list) > 0; }));

    // The account lookup of an adjustment's Part B account lists analytic accounts.
    // Adjustment 1 feeds a Part B account.
    auto* adjustments = form->findChild<classlib::TClientDataSet*>(QStringLiteral("cdsLancParteA"));
    ASSERT_NE(adjustments, nullptr);
    // Selecting a cell moves the dataset to that row, so the field read next belongs to the row
    // just selected. The loop stops there, leaving adjustment 1 current for the detail page.
    for (int row = 0; row < ScreenDriver::rowCount(list); ++row) {
        ASSERT_TRUE(driver->selectCell(list, row, QStringLiteral("CDLANCAMENT")));
        if (adjustments->FieldByName(QStringLiteral("NRSEQLALURA"))->AsFloat() == 1) {
            break;
        }
    }
    auto* pages = widget<classlib::TPageControl>("pgcPadrao");
    QTabBar* tabs = pages->tabBar();
    // A real click in the middle of the tab, found through the page's index, changes the page the
    // way a user does.
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier,
                      tabs->tabRect(widget<classlib::TTabSheet>("tshFormulario")->PageIndex()).center());
    ScreenDriver::processEvents();
    ASSERT_EQ(pages->ActivePage(), widget<classlib::TTabSheet>("tshFormulario"));
    driver->click(widget<classlib::TSpeedButton>("sbtAlterar"));
    QStringList accounts;
    dialogs->expectLookup([&](classlib::TDataSource* source) {
        accounts = offeredCodes(source, QStringLiteral("CDCONTCTBL"));
        // The position in the list is the row to choose, and the chosen code must then show in the
        // Part B account field.
        return int(accounts.indexOf(QStringLiteral("2.1.1.02.0003")));
    });
    ASSERT_TRUE(ScreenDriver::isVisible(widget<classlib::TSpeedButton>("btpContCtbl")));
    driver->click(widget<classlib::TSpeedButton>("btpContCtbl"));
    QStringList analytic;
    // The expected accounts are read straight from the server's database, past the desk. The ORDER
    // BY matters because the two lists are compared as joined text.
    for (const QVariantList& row :
         server.query(QStringLiteral("SELECT CDCONTCTBL FROM CONTCTBL WHERE CDEMPRESA = '01' AND IDTIPOCONT = 'A' "
                                     "ORDER BY CDCONTCTBL"))) {
        analytic << row.value(0).toString();
    }
    EXPECT_EQ(accounts.join(QLatin1Char(' ')).toStdString(), analytic.join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(ScreenDriver::text(widget<QWidget>("dbeContaParteB")).toStdString(), "2.1.1.02.0003");
    // Cancelling the edit asks for confirmation; Yes drops the account just chosen.
    dialogs->expectMessage(classlib::mrYes);
    driver->click(widget<classlib::TSpeedButton>("sbtCancelar"));

    // Lista A of the selection, in its print preview.
    QString preview;
    dialogs->expectModal([&](QWidget* dialog) {
        // The meta-object's class name carries its namespace, hence the qualified name expected
        // below.
        preview = QString::fromLatin1(dialog->metaObject()->className());
        return classlib::mrCancel;
    });
    driver->click(widget<classlib::TSpeedButton>("sbtListaA"));
    EXPECT_EQ(preview.toStdString(), "reports::ReportPreviewDialog");

    // Block M: the selection offers company 01 only; 02 typed is refused by the server.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bloco-m.txt"));
    QStringList offered;
    dialogs->expectModal([&](QWidget* dialog) {
        auto* box = dialog->findChild<QComboBox*>(QStringLiteral("cboEmpresa"));
        for (int i = 0; i < box->count(); ++i) {
            offered << box->itemText(i);
        }
        // 02 is not among the items, so it is typed into the box to make the request reach the
        // server.
        retype(box, QStringLiteral("02"));
        retype(dialog->findChild<QWidget*>(QStringLiteral("edtArquivo")), path);
        click(dialog, "btnOk");
        return classlib::mrOk;
    });
    dialogs->expectError(QStringLiteral("O usuário ana não tem acesso à empresa 02."));
    chooseMenu(menu->exportAction());
    EXPECT_EQ(offered.join(QLatin1Char(',')).toStdString(), "01 - Empresa Demonstração Ltda.");
    // Checked before the second export, which writes to this same path.
    EXPECT_FALSE(QFile::exists(path));

    dialogs->expectModal([&](QWidget* dialog) {
        retype(dialog->findChild<QWidget*>(QStringLiteral("cboEmpresa")), QStringLiteral("01"));
        retype(dialog->findChild<QWidget*>(QStringLiteral("edtArquivo")), path);
        click(dialog, "btnOk");
        return classlib::mrOk;
    });
    dialogs->expectMessage(classlib::mrOk, QStringLiteral("Nenhuma inconsistência encontrada."));
    chooseMenu(menu->exportAction());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The expected file is built here directly from the server's database, for the same company
    // and the current year, and must equal the exported one byte for byte.
    ecf::RegisterSelection s;
    s.database = server.databasePath();
    s.company = QStringLiteral("01");
    s.year = QDate::currentDate().year();
    EXPECT_EQ(file.readAll(), ecf::BlockMExport(s, ecf::PeriodKind::Annual, ecf::AccountNatures::usualChart()).file());

    // Nor does the check show 02's findings.
    dialogs->expectModal([&](QWidget* dialog) {
        retype(dialog->findChild<QWidget*>(QStringLiteral("cboEmpresa")), QStringLiteral("02"));
        click(dialog, "btnOk");
        return classlib::mrOk;
    });
    dialogs->expectError(QStringLiteral("O usuário ana não tem acesso à empresa 02."));
    chooseMenu(menu->checkAction());
    // The refusal must end the check before a window of findings opens.
    EXPECT_EQ(findingsWindow(), nullptr);
    // Lookups, preview, exports and the check all went on with the first login.
    EXPECT_EQ(logins, 1);
}
