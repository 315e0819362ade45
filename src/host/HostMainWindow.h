#pragma once

#include "PackageLoader.h"

#include <QMainWindow>

class QLabel;
class QMdiArea;

// The host's main window: the multiple-document area the screens open in, the "Fiscal" menu
// and a status bar with the company, the server and the database of the settings.
class HostMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HostMainWindow(const QString& modulesDir, QWidget* parent = nullptr);
    ~HostMainWindow() override;

    QMdiArea* mdiArea() const { return m_mdi; }
    PackageLoader& loader() { return m_loader; }
    QAction* lalurAAction() const { return m_actLalurA; }
    QAction* parteBAction() const { return m_actParteB; }

    // Loads the module when needed and calls its IniProc; errors go to the error box.
    // True when the module opened without an error.
    bool openModule(const QString& name);
    // The screen shown in the active child window, or nullptr.
    QWidget* activeScreen() const;
    // Destroys the child windows, then finalizes and unloads the modules.
    void shutdown();
    void refreshStatus();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QMdiArea* m_mdi;
    QAction* m_actLalurA;
    QAction* m_actParteB;
    QLabel *m_lblEmpresa, *m_lblServidor, *m_lblUsuario;
    PackageLoader m_loader;
};
