// The screen unit: unit-level state, construction and the launch procedure.
#include "Cli_fsc41500.h"

#include "THostApplication.h"

TfrmLalurA::TfrmLalurA(QWidget* parent) : TfrmPadrao(parent, QStringLiteral("frmLalurA"))
{
    createDataSets();
    createLayout();
    bindShellEvents();
    bindAdjustmentEvents();
    bindParteBEvents();
    bindAccountEvents();
    bindEntryEvents();
}

TfrmLalurA::~TfrmLalurA()
{
    // A destroyed screen must never be shown again: the next launch creates a new one.
    if (frmLalurA == this) {
        frmLalurA = nullptr;
        boCriado = false;
    }
}

void CriaLalurA()
{
    Application().SetCursor(Qt::WaitCursor);
    try {
        if (!boCriado) {
            frmLalurA = Application().CreateForm<TfrmLalurA>();
            boCriado = true;
        }
    } catch (...) {
        Application().RestoreCursor();
        throw;
    }
    Application().RestoreCursor();
    Application().ShowChild(frmLalurA);
}

void Cli_fsc41500_Initialization()
{
    boCriado = false;
    lalurAUnit.reset();
}

void Cli_fsc41500_Finalization()
{
    lalurAUnit.reset();
}
