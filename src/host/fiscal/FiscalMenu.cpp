/*
 * Adds the fiscal entries to the host's menu and runs what each one starts. Export and check both
 * ask for a selection and fetch block M from the server; export then writes the file, while check
 * leaves a findings window open beside the other screens. Opening a finding and showing the
 * demonstration go through functions looked up by name in a module loaded on demand. Menu handlers
 * run inside classlib::guard, and the path of the settings file is shared by the whole process.
 */
#include "FiscalMenu.h"

#include "Dialogs.h"
#include "EcdImportFlow.h"
#include "EcfBackground.h"
#include "EcfFindingsWindow.h"
#include "EcfSelectionDialog.h"
#include "Exceptions.h"
#include "FindingsFormat.h"
#include "Guard.h"
#include "PackageLoader.h"
#include "THostApplication.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSaveFile>

namespace {

// Set through setSettingsFile and read anew at each naturesOf call, so it has to be set before the
// first export or check. A later change applies from the next fetch.
QString g_settingsFile;

const char* const kModule = "fsc41500";

QString contextOf(const ecf::RegisterSelection& s)
{
    return QStringLiteral("empresa %1, %2").arg(s.company).arg(s.year);
}

} // namespace

// Being a child of the main window, this object is destroyed with it, and its connections to the
// actions end then too.
FiscalMenu::FiscalMenu(QMenu* fiscal, PackageLoader& loader, QWidget* mainWindow)
    : QObject(mainWindow), m_loader(loader), m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("FiscalMenu"));
    fiscal->addSeparator();
    m_export = fiscal->addAction(QStringLiteral("Exportar Bloco M (ECF)..."));
    m_export->setObjectName(QStringLiteral("mniExportarBlocoM"));
    m_check = fiscal->addAction(QStringLiteral("Verificar Consistência (ECF)..."));
    m_check->setObjectName(QStringLiteral("mniVerificarBlocoM"));
    m_importEcd = fiscal->addAction(QStringLiteral("Importar Escrituração Contábil (ECD)..."));
    m_importEcd->setObjectName(QStringLiteral("mniImportarEcd"));
    connect(m_importEcd, &QAction::triggered, this,
            [this]() { classlib::guard([this]() { EcdImportFlow::run(m_mainWindow); }); });
    m_demonstration = fiscal->addAction(QStringLiteral("Demonstração do Lucro Real..."));
    m_demonstration->setObjectName(QStringLiteral("mniDemonstracaoLucro"));
    connect(m_demonstration, &QAction::triggered, this,
            [this]() { classlib::guard([this]() { showDemonstration(); }); });
    connect(m_export, &QAction::triggered, this, [this]() { classlib::guard([this]() { exportBlock(); }); });
    connect(m_check, &QAction::triggered, this, [this]() { classlib::guard([this]() { checkBlock(); }); });
}

void FiscalMenu::setSettingsFile(const QString& path)
{
    g_settingsFile = path;
}

ecf::AccountNatures FiscalMenu::naturesOf(const QString& company)
{
    return ecf::AccountNatures::fromSettings(g_settingsFile, company);
}

// Nothing is written until the block has been fetched and the user has accepted the findings, if
// there are any. The selection dialog stays in scope after closing because its periods and file
// path are still read from it.
void FiscalMenu::exportBlock()
{
    EcfSelectionDialog selection(EcfSelectionDialog::Purpose::Export, m_mainWindow);
    if (classlib::dialogs().ShowModal(&selection) != classlib::mrOk) {
        return;
    }
    const ecf::RegisterSelection s = selection.selection();
    QString error;
    const auto run = fetchBlockM(m_mainWindow, s, selection.periods(), naturesOf(s.company), &error);
    if (!run) {
        classlib::dialogs().ShowError(error);
        return;
    }
    // The check's findings come first; the file is written only when the user goes on.
    if (!run->findings.isEmpty()) {
        EcfFindingsWindow findings(run->findings, contextOf(s), m_mainWindow);
        findings.offerExport();
        // Opening a finding gives up the export: reject ends the modal dialog with a result other
        // than mrOk, so the function returns below without writing. Capturing the window by
        // reference works because it outlives the modal call.
        connect(&findings, &EcfFindingsWindow::openRequested, this, [this, &findings, s](const ecf::Finding& f) {
            findings.reject();
            openFinding(s.company, s.year, f);
        });
        if (classlib::dialogs().ShowModal(&findings) != classlib::mrOk) {
            return;
        }
    }
    const QByteArray bytes = run->file;
    // The target is replaced on commit, so a failure before that leaves an earlier file in place.
    QSaveFile file(selection.filePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        classlib::dialogs().ShowError(
            QStringLiteral("Não foi possível gravar %1: %2").arg(selection.filePath(), file.errorString()));
        return;
    }
    // Lines are counted by their line feeds: "A\nB\n" counts as 2.
    classlib::dialogs().ShowMessage(QStringLiteral("Bloco M gravado em %1 (%2 linhas; %3)")
                                        .arg(selection.filePath())
                                        .arg(bytes.count('\n'))
                                        .arg(ecf::findingsFormat::summary(run->findings)));
}

void FiscalMenu::checkBlock()
{
    EcfSelectionDialog selection(EcfSelectionDialog::Purpose::Check, m_mainWindow);
    if (classlib::dialogs().ShowModal(&selection) != classlib::mrOk) {
        return;
    }
    showFindings(selection.selection(), selection.periods());
}

// Returns the window, or nullptr after showing the reason when the fetch failed. The window
// deletes itself when closed, so a caller must not keep the pointer beyond that.
EcfFindingsWindow* FiscalMenu::showFindings(const ecf::RegisterSelection& s, ecf::PeriodKind periods)
{
    QString error;
    const auto run = fetchBlockM(m_mainWindow, s, periods, naturesOf(s.company), &error);
    if (!run) {
        classlib::dialogs().ShowError(error);
        return nullptr;
    }
    // A child window beside the screens, in the host's document area: it stays while findings
    // are opened and mended.
    auto* window = new EcfFindingsWindow(run->findings, contextOf(s));
    // The selection is captured by value because the window lives on after this function returns,
    // and a finding may be opened much later.
    connect(window, &EcfFindingsWindow::openRequested, this,
            [this, s](const ecf::Finding& f) { classlib::guard([&]() { openFinding(s.company, s.year, f); }); });
    if (auto* area = m_mainWindow->findChild<QMdiArea*>()) {
        QMdiSubWindow* sub = area->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // Closing a dialog merely hides it, which would leave an empty frame in the document area.
        // Closing the subwindow along with it also deletes both, through WA_DeleteOnClose.
        connect(window, &QDialog::finished, sub, &QMdiSubWindow::close);
        sub->resize(window->size());
        sub->show();
        area->setActiveSubWindow(sub);
    } else {
        // Without a document area the window becomes a top-level child of the main window.
        // Changing the parent hides a widget, so show has to come afterwards.
        window->setParent(m_mainWindow, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    }
    return window;
}

void FiscalMenu::showDemonstration()
{
    EcfSelectionDialog selection(EcfSelectionDialog::Purpose::Demonstration, m_mainWindow);
    if (classlib::dialogs().ShowModal(&selection) != classlib::mrOk) {
        return;
    }
    const ecf::RegisterSelection s = selection.selection();
    using Open = int (*)(const char*, int, const char*);
    classlib::guard([&]() {
        m_loader.load(QString::fromLatin1(kModule));
        // The cast is unchecked: the Open type has to match the exported function's signature
        // exactly, and a change on either side must be made on both.
        const auto open = reinterpret_cast<Open>(m_loader.resolve("IniProcDemonstracao"));
        if (!open) {
            throw classlib::Exception(
                QStringLiteral("O módulo %1 não mostra a demonstração do lucro real.").arg(QLatin1String(kModule)));
        }
        // Both taxes chosen: the IRPJ's first; the window's screen switches the tax.
        open(s.company.toUtf8().constData(), s.year, s.irpj ? "I" : "C");
    });
    Application().RestoreCursor();
}

// Opens the adjustments screen on one finding and returns true only when the module answers 0.
// Answers 1 and 2 have their own messages below; a result left at -1 means the call did not
// complete, and it returns false without a further message here.
bool FiscalMenu::openFinding(const QString& company, int year, const ecf::Finding& finding)
{
    using Open = int (*)(const char*, const char*, const char*, const char*, double);
    // Each missing bound falls back to the calendar year on its own: with no period in 2024 the
    // range is 2024-01-01 to 2024-12-31.
    const QDate from = finding.periodFrom.isValid() ? finding.periodFrom : QDate(year, 1, 1);
    const QDate to = finding.periodTo.isValid() ? finding.periodTo : QDate(year, 12, 31);
    int result = -1;
    classlib::guard([&]() {
        m_loader.load(QString::fromLatin1(kModule));
        const auto open = reinterpret_cast<Open>(m_loader.resolve("IniProcSelecao"));
        if (!open) {
            throw classlib::Exception(
                QStringLiteral("O módulo %1 não abre um lançamento pelo endereço.").arg(QLatin1String(kModule)));
        }
        // The UTF-8 buffers are temporaries that last until this call returns, so the pointers are
        // good only during the call and the module must copy what it wants to keep.
        result =
            open(company.toUtf8().constData(), from.toString(Qt::ISODate).toUtf8().constData(),
                 to.toString(Qt::ISODate).toUtf8().constData(), finding.tax.toUtf8().constData(), finding.nrSeqLalurA);
    });
    // A failed open may leave the hourglass on.
    Application().RestoreCursor();
    if (result == 1) {
        classlib::dialogs().ShowMessage(QStringLiteral(
            "A tela de ajustes está com um lançamento em edição: confirme ou cancele a edição e abra a inconsistência "
            "de novo."));
    } else if (result == 2) {
        classlib::dialogs().ShowMessage(QStringLiteral("O lançamento do código %1 de %2 não está mais na seleção.")
                                            .arg(finding.code, finding.date.toString(QStringLiteral("dd/MM/yyyy"))));
    }
    return result == 0;
}
