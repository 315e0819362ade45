/*
 * Drives the real screens as a user would, by focus changes, tab selections and button clicks, and
 * saves what they show as PNG files. Each step that may trigger loading is followed by a wait that
 * keeps the event loop running until the application looks idle. Modal dialogs would block such a
 * run, so a temporary dialogs service photographs the form it is given and then answers with a
 * cancel. Failures come back as false plus a text.
 */
#include "HostScreenshot.h"

#include "BusyIndicator.h"
#include "ClientDataSet.h"
#include "DataPacket.h"
#include "EcfFindingsWindow.h"
#include "Exceptions.h"
#include "FiscalMenu.h"
#include "Guard.h"
#include "HeadlessDialogs.h"
#include "HostMainWindow.h"
#include "HostServer.h"
#include "HostSettings.h"
#include "TDBGrid.h"
#include "TForm.h"
#include "TPageControl.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QPainter>
#include <QPixmap>
#include <QThread>

using namespace classlib;

namespace {

// Callers that do not want the reason may pass a null errorText.
void fail(QString* errorText, const QString& text)
{
    if (errorText) {
        *errorText = text;
    }
}

// Idle: no busy indication and nothing left to process for a short while.
void waitIdle()
{
    // The clock restarts at every check that finds a busy sign, so the wait ends after more than
    // 400 ms of calm. If the hourglass goes away at 300 ms, it returns at about 700 ms. After 15
    // seconds it gives up silently and the caller carries on.
    QElapsedTimer quiet;
    quiet.start();
    HostScreenshot::waitUntil(
        [&quiet]() {
            if (BusyIndicator::isActive() || QApplication::overrideCursor()) {
                quiet.restart();
            }
            return quiet.elapsed() > 400;
        },
        15000);
}

// Off screen there is no window frame: draw the title bar ourselves.
bool savePicture(QWidget* widget, const QString& title, const QString& path, QString* errorText)
{
    const QPixmap body = widget->grab();
    const int titleHeight = 28;
    // The caption strip is added above the body: an 800 x 600 widget gives an 800 x 628 picture.
    QPixmap picture(body.width(), body.height() + titleHeight);
    picture.fill(QColor(0x2f, 0x3e, 0x52));
    {
        // The inner block ends the painter before the pixmap is saved; a pixmap should not be used
        // elsewhere while it is being painted on.
        QPainter painter(&picture);
        QFont font = widget->font();
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(10, 0, body.width() - 20, titleHeight), Qt::AlignVCenter | Qt::AlignLeft, title);
        painter.drawPixmap(0, titleHeight, body);
    }
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    if (!picture.save(path, "PNG")) {
        fail(errorText, QStringLiteral("não foi possível gravar %1").arg(path));
        return false;
    }
    return true;
}

// Returns nullptr when no screen is open or the active one is not a TForm. The idle wait takes
// place either way.
TForm* loadScreen(HostMainWindow* window)
{
    QApplication::setActiveWindow(window);
    HostScreenshot::waitUntil([window]() { return window->isVisible(); }, 3000);
    auto* form = qobject_cast<TForm*>(window->activeScreen());
    if (form) {
        // Leaving the selection header is what loads the screen.
        if (auto* grid = form->findChild<QWidget*>(QStringLiteral("dbgPadrao"))) {
            form->SetFocusedControl(grid);
        }
    }
    waitIdle();
    return form;
}

TForm* openScreen(HostMainWindow* window, QString* errorText)
{
    TForm* form = loadScreen(window);
    if (!form) {
        fail(errorText, QStringLiteral("a tela não está aberta"));
    }
    return form;
}

// Counts the records behind a grid. A missing grid, one without a data source or a closed data set
// counts as 0, so callers need no separate checks.
int gridRows(TForm* form, const char* gridName)
{
    auto* grid = form->findChild<TDBGrid*>(QString::fromLatin1(gridName));
    TClientDataSet* ds = grid && grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
    return ds && ds->Active() ? ds->RecordCount() : 0;
}

// Picks, among the adjustments of relationship 3, the first with two account lines (else the
// one with the most), going back to the list page between tries, and leaves the detail page
// open on it. False when the list holds no such adjustment.
bool openDetail(TForm* form, QString* errorText)
{
    auto* pages = form->findChild<TPageControl*>(QStringLiteral("pgcPadrao"));
    auto* grid = form->findChild<TDBGrid*>(QStringLiteral("dbgPadrao"));
    if (grid) {
        // The focus may be back in the selection header: leaving it (re)loads the list.
        form->SetFocusedControl(grid);
        waitIdle();
    }
    TClientDataSet* ds = grid && grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
    if (!pages || !ds || !ds->Active()) {
        fail(errorText, QStringLiteral("a tela não carregou os lançamentos"));
        return false;
    }
    auto* detail = form->findChild<TTabSheet*>(QStringLiteral("tshFormulario"));
    // Without a tab of that name, the second page is taken as the detail page.
    const int detailIndex = detail ? pages->indexOf(detail) : 1;
    // Returns to the list before moving, so the record is chosen there and the detail tab is
    // entered afresh for it. The result tells whether the tab change was accepted. The guard keeps
    // an exception from SetRecNo inside this step.
    auto showRow = [&](int recNo) {
        pages->SelectTab(0);
        form->SetFocusedControl(grid);
        guard([&]() { ds->SetRecNo(recNo); });
        waitIdle();
        const bool opened = pages->SelectTab(detailIndex);
        waitIdle();
        return opened;
    };
    // Record numbers start at 1, so 0 means no candidate yet. Starting the line count at -1 lets
    // an adjustment with no account lines still qualify.
    int best = 0;
    int bestLines = -1;
    for (int recNo = 1; recNo <= ds->RecordCount(); ++recNo) {
        guard([&]() { ds->SetRecNo(recNo); });
        if (!ds->FieldByName(QStringLiteral("IDRELACAO"))->AsString().startsWith(QLatin1Char('3'))) {
            continue;
        }
        if (!showRow(recNo)) {
            continue;
        }
        const int lines = gridRows(form, "dbgContasLancParteA");
        // Exactly two lines ends the search with the detail page already open on that record.
        // Counts of 1, 3 and 2 stop at the third candidate, whereas 1, 3 and 3 run to the end and
        // keep the second, because a tie does not replace the earlier one.
        if (lines == 2) {
            return true;
        }
        if (lines > bestLines) {
            best = recNo;
            bestLines = lines;
        }
    }
    // The loop has left the screen on the last candidate tried, so the best one must be opened
    // again.
    if (best == 0 || !showRow(best)) {
        fail(errorText, QStringLiteral("nenhum lançamento com relacionamento 3 pôde ser aberto"));
        return false;
    }
    return true;
}

// Answers like the headless service, and saves every modal form it is asked to show.
// Installed while it lives: the dialogs before it come back when it goes.
class CapturingDialogs : public HeadlessDialogs {
public:
    // The service in force is read before this object replaces it. Instances must therefore end in
    // reverse order of creation, as local variables do.
    CapturingDialogs() : m_previous(currentDialogs()) { setDialogs(this); }
    ~CapturingDialogs() override { setDialogs(m_previous); }
    CapturingDialogs(const CapturingDialogs&) = delete;
    CapturingDialogs& operator=(const CapturingDialogs&) = delete;

    // The caller sets the path, triggers the dialog and then reads the flag. One path serves one
    // form: it is cleared after the attempt, so a further dialog cannot overwrite the picture. The
    // flag stays set until the caller resets it.
    QString nextPath;
    bool saved = false;
    QString error;

    TModalResult ShowModal(QWidget* form) override
    {
        if (form && !nextPath.isEmpty()) {
            // Shown without a modal loop, so control returns here to wait and take the picture.
            form->show();
            waitIdle();
            saved = savePicture(form, form->windowTitle(), nextPath, &error);
            form->hide();
            nextPath.clear();
        }
        // The base class logs the form and returns mrCancel, so the code that opened the dialog
        // continues as if the user had cancelled.
        return HeadlessDialogs::ShowModal(form);
    }

private:
    TDialogs* m_previous;
};

} // namespace

bool HostScreenshot::waitUntil(const std::function<bool()>& cond, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0. The limit is checked only between rounds, and a slow event handler can overrun
    // it.
    while (!cond()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// An absent screen is no error here: the main window is photographed as it stands.
bool HostScreenshot::take(HostMainWindow* window, const QString& path, QString* errorText)
{
    loadScreen(window);
    // A maximized child's caption lives in the main window's title.
    return savePicture(window, window->windowTitle(), path, errorText);
}

bool HostScreenshot::takeDetail(HostMainWindow* window, const QString& path, QString* errorText)
{
    TForm* form = openScreen(window, errorText);
    if (!form) {
        return false;
    }
    if (!openDetail(form, errorText)) {
        return false;
    }
    return savePicture(window, window->windowTitle(), path, errorText);
}

bool HostScreenshot::takeDialogs(HostMainWindow* window, const QString& dir, QString* errorText)
{
    TForm* form = openScreen(window, errorText);
    if (!form) {
        return false;
    }
    // Replaces the dialogs service until this function returns, on the early and the late paths
    // alike.
    CapturingDialogs capture;
    bool ok = true;

    // The import dialog, the way the user opens it.
    capture.nextPath = QDir(dir).filePath(QStringLiteral("import.png"));
    if (auto* importar = form->findChild<TSpeedButton*>(QStringLiteral("btnImportar"))) {
        importar->Click();
        waitIdle();
    }
    // The flag, not the click, decides success: a missing button, a dialog that never appeared and
    // a file that could not be written all end here.
    if (!capture.saved) {
        fail(errorText, capture.error.isEmpty() ? QStringLiteral("o diálogo de importação não abriu") : capture.error);
        ok = false;
    }

    // The date-range dialog shows the current account line: open one first. The dialog is
    // only offered while a line is being saved, so it is run directly by its module entry.
    if (ok && openDetail(form, errorText)) {
        capture.saved = false;
        capture.nextPath = QDir(dir).filePath(QStringLiteral("periodo.png"));
        QLibrary module(window->loader().libraryPath(window->loader().loadedName()));
        using Proc = int (*)();
        // The entry is looked up by its mangled C++ name, which stands for CriaLancamentos()
        // without parameters. Renaming it or giving it parameters changes the symbol, and the
        // lookup then returns null.
        auto run = reinterpret_cast<Proc>(module.resolve("_Z15CriaLancamentosv"));
        if (run) {
            guard([&]() { run(); });
            waitIdle();
        }
        if (!capture.saved) {
            fail(errorText, run ? capture.error : QStringLiteral("o módulo não oferece o diálogo de período"));
            ok = false;
        }
    } else {
        ok = false;
    }
    return ok;
}

bool HostScreenshot::takeEcf(HostMainWindow* window, const QString& path, QString* errorText)
{
    auto* menu = window->findChild<FiscalMenu*>(QStringLiteral("FiscalMenu"));
    if (!menu) {
        fail(errorText, QStringLiteral("o menu Fiscal não tem as entradas do bloco M"));
        return false;
    }
    ecf::RegisterSelection selection;
    selection.company = HostSettings::EmprProc();
    selection.year = QDate::currentDate().year();
    try {
        // Company 02 is chosen only if the server lists it. An exception from the query is
        // swallowed on purpose, since the default company is already in the selection.
        if (!HostServer::call(QStringLiteral("getEmpresas"), {QStringLiteral("02"), QString()})
                 .value<classlib::TDataPacket>()
                 .rows()
                 .isEmpty()) {
            selection.company = QStringLiteral("02");
        }
    } catch (const classlib::Exception&) {
    }
    EcfFindingsWindow* findings = menu->showFindings(selection, ecf::PeriodKind::Annual);
    if (!findings) {
        fail(errorText, QStringLiteral("o registro da empresa %1 não pôde ser lido").arg(selection.company));
        return false;
    }
    waitIdle();
    // The picture is taken while the window is still open; closing follows whether or not the file
    // was written.
    const bool saved = savePicture(findings, findings->windowTitle(), path, errorText);
    findings->close();
    return saved;
}

bool HostScreenshot::takeReport(HostMainWindow* window, const QString& path, QString* errorText)
{
    TForm* form = openScreen(window, errorText);
    if (!form) {
        return false;
    }
    CapturingDialogs capture;
    capture.nextPath = path;
    // A disabled button is treated like a missing one: nothing is clicked, the flag stays false
    // and the failure is reported below.
    if (auto* listaB = form->findChild<TSpeedButton*>(QStringLiteral("sbtListaB")); listaB && listaB->isEnabled()) {
        listaB->Click();
        waitIdle();
    }
    if (!capture.saved) {
        fail(errorText,
             capture.error.isEmpty() ? QStringLiteral("a visualização da Lista B não abriu") : capture.error);
        return false;
    }
    return true;
}
