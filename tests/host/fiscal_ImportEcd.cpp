// "Fiscal / Importar Escrituração Contábil (ECD)..." as a user does it: the menu, the dialog's
// fields typed, the progress dialog's Cancelar clicked, the summary read, the question answered.
#include "Database.h"
#include "EcdFileGenerator.h"
#include "EcdImportFlow.h"
#include "FiscalFixture.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// A form that is not a QDialog, or whose result is not Accepted, counts as cancelled. The modal
// handlers end with this, so they pass on what the clicked button really did and not what the test
// hoped for.
classlib::TModalResult resultOf(QWidget* form)
{
    auto* dialog = qobject_cast<QDialog*>(form);
    return dialog && dialog->result() == QDialog::Accepted ? classlib::mrOk : classlib::mrCancel;
}

QProgressDialog* progressDialog()
{
    // The test holds no pointer to the progress dialog, so it is searched among the top-level
    // widgets. Hidden ones are skipped; nullptr means none is on screen at this moment.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible()) {
            return p;
        }
    }
    return nullptr;
}

} // namespace

class ImportEcdTest : public FiscalFixture {
protected:
    void SetUp() override
    {
        FiscalFixture::SetUp();
        // Small pieces of 16 KB make the progress advance in many steps even on this short file,
        // which gives the cancelling test a moment between start and end to click in.
        EcdImportFlow::setPieceSize(16 * 1024);
        EcdBooks books;
        books.entriesPerMonth = 400;
        books.cnpj = QStringLiteral("33444555000181");
        file = dir.filePath(QStringLiteral("ECD_2025.txt"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        writeEcd(out, books);
    }
    void TearDown() override
    {
        // The piece size is not held by the fixture and would carry over to later tests in the
        // same process, so 1 MB is set again here.
        EcdImportFlow::setPieceSize(1024 * 1024);
        FiscalFixture::TearDown();
    }
    void fillDialog(const QString& company)
    {
        // Only queues the handler: it runs when the dialog opens, so this must be called before
        // chooseMenu(). The company is captured by value because the handler outlives this call.
        dialogs->expectModal([this, company](QWidget* form) {
            retype(form->findChild<QWidget*>(QStringLiteral("edtArquivo")), file);
            retype(form->findChild<QWidget*>(QStringLiteral("edtEmpresa")), company);
            click(form, "btnOk");
            return resultOf(form);
        });
    }
    qint64 count(const QString& sql)
    {
        // Reads the server's database file through a connection of its own, so the figures do not
        // come from the import's own reply.
        server::Database db(server::DatabaseSettings{server.databasePath(), false});
        return db.scalar(sql).toLongLong();
    }
    QString file;
};

TEST_F(ImportEcdTest, CancelStoresNothingAndTheSummaryIsWhatWasStored)
{
    // Cancelar once the bar has moved: nothing of the company goes in.
    fillDialog(QStringLiteral("05"));
    int seenValue = 0;
    QTimer watcher;
    // chooseMenu() does not return until the import is over, so the click has to come from a timer
    // that fires meanwhile. seenValue keeps the first value above 0 and so also makes sure that
    // Cancelar is clicked once.
    QObject::connect(&watcher, &QTimer::timeout, [&]() {
        QProgressDialog* p = progressDialog();
        if (p && p->value() > 0 && seenValue == 0) {
            seenValue = p->value();
            auto* cancel = p->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(cancel->text(), QStringLiteral("Cancelar"));
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
    });
    watcher.start(1);
    chooseMenu(menu->importEcdAction());
    watcher.stop();
    EXPECT_GT(seenValue, 0) << "no progress was shown";
    EXPECT_LT(seenValue, 1000);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EMPRESA WHERE CDEMPRESA = '05'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LANCCONTABIL WHERE CDEMPRESA = '05'")), 0);

    // Then the whole file: the summary's figures are the stored rows.
    fillDialog(QStringLiteral("05"));
    dialogs->expectMessage(classlib::mrOk, QStringLiteral("Escrituração importada na empresa 05."));
    chooseMenu(menu->importEcdAction());
    const QString summary = dialogs->shownTexts().last();
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    // Each figure is compared as a whole line in Brazilian format, 2400 as "2.400". The line
    // breaks around it keep a 12 from passing for a 120, and "Saldos: " from being found inside
    // another line.
    for (const auto& [label, sql] :
         {std::pair{"Contas: ", "SELECT COUNT(*) FROM CONTCTBL WHERE CDEMPRESA = '05'"},
          std::pair{"Lançamentos: ", "SELECT COUNT(DISTINCT NRLANCCONT) FROM LANCCONTABIL WHERE CDEMPRESA = '05'"},
          std::pair{"Partidas: ", "SELECT COUNT(*) FROM LANCCONTABIL WHERE CDEMPRESA = '05'"},
          std::pair{"Saldos: ", "SELECT COUNT(*) FROM SALDOCONTCTBL WHERE CDEMPRESA = '05'"},
          std::pair{"Saldos de resultado: ", "SELECT COUNT(*) FROM SALDORESULTADO WHERE CDEMPRESA = '05'"}}) {
        const QString line = QString::fromUtf8(label) + br.toString(count(QString::fromUtf8(sql)));
        EXPECT_TRUE(summary.contains(QLatin1Char('\n') + line + QLatin1Char('\n'))) << line.toStdString() << "\n"
                                                                                    << summary.toStdString();
    }
    // 2400 agrees with 400 entries a month over the three months of the period, two lines each.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LANCCONTABIL WHERE CDEMPRESA = '05'")), 2400);
    EXPECT_TRUE(summary.contains(QString::fromUtf8("Indústria de Açaí São João Ltda."))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("CNPJ: 33.444.555/0001-81")));
    EXPECT_TRUE(summary.contains(QStringLiteral("Período: 01/01/2025 a 31/03/2025")));
    EXPECT_TRUE(summary.contains(QStringLiteral("Livro: G - Diário Geral (leiaute 9)")));
    // One audit row for the whole import.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AUDITORIA WHERE NMMETODO = 'ImportaECD'")), 1);
}

TEST_F(ImportEcdTest, ABrokenFileNamesItsLineAndStoresNothing)
{
    {
        // The inner block closes the file, and so flushes it, before the import reads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // Moves the matching postings from account 3.1 to account 3, which the import refuses as
        // not analytical.
        bytes.replace("|I250|3.1||", "|I250|3||");
        // Reading left the position at the end; shrinking the file to 0 brings it back to the
        // start, so the write replaces the content.
        f.resize(0);
        f.write(bytes);
    }
    fillDialog(QStringLiteral("05"));
    dialogs->expectError(QStringLiteral("não é analítica"));
    chooseMenu(menu->importEcdAction());
    EXPECT_TRUE(dialogs->shownTexts().last().contains(QStringLiteral("linha ")))
        << dialogs->shownTexts().last().toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EMPRESA WHERE CDEMPRESA = '05'")), 0);
}
