/*
 * Builds the main window, whose Fiscal menu loads a module by name and calls its entry, and keeps
 * the module loader together with the document area. Menu launches go through one guarded path
 * that turns an exception into a failed result. The order of destruction matters throughout: child
 * windows go first, then pending deferred deletions, then the modules holding their code. Closing
 * the window and destroying it both end in that same sequence.
 */
#include "HostMainWindow.h"

#include "Exceptions.h"
#include "FiscalMenu.h"
#include "Guard.h"
#include "HostSettings.h"
#include "ScreenLinks.h"
#include "THostApplication.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>

HostMainWindow::HostMainWindow(const QString& modulesDir, QWidget* parent) : QMainWindow(parent), m_loader(modulesDir)
{
    setObjectName(QStringLiteral("frmPrincipal"));
    setWindowTitle(QStringLiteral("Sistema Contábil"));
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    m_mdi->setBackground(QColor(0x5b, 0x6f, 0x86));
    setCentralWidget(m_mdi);

    QMenu* fiscal = menuBar()->addMenu(QStringLiteral("&Fiscal"));
    fiscal->setObjectName(QStringLiteral("mnuFiscal"));
    m_actLalurA = fiscal->addAction(QStringLiteral("Registro de Ajustes do Período Base (Parte A)"));
    m_actLalurA->setObjectName(QStringLiteral("mniLalurA"));
    connect(m_actLalurA, &QAction::triggered, this, [this]() { openModule(QStringLiteral("fsc41500")); });
    m_actParteB = fiscal->addAction(QStringLiteral("Registro da Parte B"));
    m_actParteB->setObjectName(QStringLiteral("mniParteB"));
    connect(m_actParteB, &QAction::triggered, this, [this]() { openModule(QStringLiteral("parteb")); });
    // The Part B screen opens the adjustments screen on an adjustment through the host.
    ScreenLinks::setOpenAdjustment(
        [this](const QString& company, const QDate& from, const QDate& to, const QString& tax, double nr) {
            using Open = int (*)(const char*, const char*, const char*, const char*, double);
            // Remembered because loading fsc41500 makes it the loader's current module. With an
            // empty name there is nothing to restore, and fsc41500 stays current.
            const QString before = m_loader.loadedName();
            m_loader.load(QStringLiteral("fsc41500"));
            const auto open = reinterpret_cast<Open>(m_loader.resolve("IniProcSelecao"));
            if (!before.isEmpty()) {
                m_loader.load(before); // the current module stays the one the user opened
            }
            // Checked only after the previous module is current again, so a missing entry point
            // does not leave the loader on fsc41500.
            if (!open) {
                throw classlib::Exception(QStringLiteral("O módulo fsc41500 não abre um lançamento pelo endereço."));
            }
            // The UTF-8 buffers are temporaries that live until this call returns, so their
            // pointers are valid only during it. Dates travel as ISO text, such as 2024-01-31,
            // whatever the locale.
            return open(company.toUtf8().constData(), from.toString(Qt::ISODate).toUtf8().constData(),
                        to.toString(Qt::ISODate).toUtf8().constData(), tax.toUtf8().constData(), nr);
        });
    new FiscalMenu(fiscal, m_loader, this);
    QMenu* janela = menuBar()->addMenu(QStringLiteral("&Janela"));
    janela->addAction(QStringLiteral("Cascata"), m_mdi, &QMdiArea::cascadeSubWindows);
    janela->addAction(QStringLiteral("Lado a lado"), m_mdi, &QMdiArea::tileSubWindows);
    janela->addSeparator();
    janela->addAction(QStringLiteral("Sair"), this, &QWidget::close);

    m_lblEmpresa = new QLabel(this);
    m_lblServidor = new QLabel(this);
    m_lblUsuario = new QLabel(this);
    statusBar()->addWidget(m_lblEmpresa);
    statusBar()->addWidget(m_lblServidor);
    statusBar()->addWidget(m_lblUsuario, 1);
    refreshStatus();

    Application().SetMainForm(this);
}

HostMainWindow::~HostMainWindow()
{
    // The stored callback captures this window, so it is cleared before anything else is torn
    // down.
    ScreenLinks::setOpenAdjustment({});
    shutdown();
    // Another window may have been registered in the meantime; only our own registration is
    // withdrawn.
    if (Application().MainForm() == this) {
        Application().SetMainForm(nullptr);
    }
}

void HostMainWindow::refreshStatus()
{
    m_lblEmpresa->setText(QStringLiteral("Empresa: %1").arg(HostSettings::EmprProc()));
    m_lblServidor->setText(QStringLiteral("Servidor: %1:%2").arg(HostSettings::WebURL()).arg(HostSettings::WebPort()));
    const QString user = HostSettings::User();
    m_lblUsuario->setText(user.isEmpty() ? QString() : QStringLiteral("Usuário: %1").arg(user));
}

bool HostMainWindow::openModule(const QString& name)
{
    bool ok = false;
    classlib::guard([&]() {
        m_loader.load(name);
        m_loader.callIniProc();
        // Reached only when both loading and the entry call returned normally; an exception caught
        // by the guard leaves the result false.
        ok = true;
    });
    // A failed launch may leave the hourglass on.
    Application().RestoreCursor();
    return ok;
}

QWidget* HostMainWindow::activeScreen() const
{
    QMdiSubWindow* sub = m_mdi->activeSubWindow();
    // Qt reports no active child while the window itself is inactive, so the most recently created
    // child stands in for it.
    if (!sub && !m_mdi->subWindowList().isEmpty()) {
        sub = m_mdi->subWindowList().constLast();
    }
    return sub ? sub->widget() : nullptr;
}

void HostMainWindow::shutdown()
{
    // The screens' code lives in the module: destroy them before it goes.
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        delete sub;
    }
    // Objects released through deleteLater() still wait in the event queue. Their destructors have
    // to run now, while the module's code is still mapped.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    classlib::guard([this]() { m_loader.unload(); });
}

void HostMainWindow::closeEvent(QCloseEvent* event)
{
    m_mdi->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Whatever is still visible after the close requests has refused. Hidden children do not keep
    // the window open; shutdown() deletes them.
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        if (sub->isVisible()) {
            event->ignore(); // a screen refused to close
            return;
        }
    }
    shutdown();
    event->accept();
}
