#pragma once

#include "AccountNatures.h"
#include "Finding.h"
#include "RegisterReader.h"

#include <QObject>
#include <QPointer>

class EcfFindingsWindow;
class PackageLoader;
class QAction;
class QMenu;
class QWidget;

// The block M entries of the host's "Fiscal" menu, and the import of a company's ECD
// ("Importar Escrituração Contábil (ECD)...", EcdImportFlow): "Exportar Bloco M (ECF)..." (selection,
// check, the findings before writing, the file) and "Verificar Consistência (ECF)..." (the
// findings window). Double-clicking a finding opens the adjustments screen of the module on the
// finding's selection and adjustment (the module's IniProcSelecao entry). The server reads the
// register, builds block M and checks it for the companies the user may read (getBlocoM); the
// account natures come from the settings file, when one was given, and go with the call.
class FiscalMenu : public QObject {
    Q_OBJECT
public:
    FiscalMenu(QMenu* fiscal, PackageLoader& loader, QWidget* mainWindow);

    // The host's settings file, for the companies' account natures ([EmpresaCC] NaturezaN).
    static void setSettingsFile(const QString& path);
    static ecf::AccountNatures naturesOf(const QString& company);

    QAction* exportAction() const { return m_export; }
    QAction* checkAction() const { return m_check; }
    QAction* demonstrationAction() const { return m_demonstration; }
    QAction* importEcdAction() const { return m_importEcd; }

    void exportBlock();
    void checkBlock();
    // The module's window "Demonstração do Lucro Real" for a company's year and tax.
    void showDemonstration();
    // Reads and checks a selection and shows its findings window (non-modal); nullptr when the
    // register could not be read (the reason was shown).
    EcfFindingsWindow* showFindings(const ecf::RegisterSelection& selection, ecf::PeriodKind periods);
    // Opens the adjustments screen on a finding of company's register; false when it could not.
    bool openFinding(const QString& company, int year, const ecf::Finding& finding);

private:
    PackageLoader& m_loader;
    QWidget* m_mainWindow;
    QAction* m_export;
    QAction* m_check;
    QAction* m_demonstration;
    QAction* m_importEcd;
};
