// Binds the handlers of the adjustments folder to their record sets, fields and grid.
#include "Cli_fsc41500.h"

#include "TDBGrid.h"

void TfrmLalurA::bindAdjustmentEvents()
{
    cdsLancParteA->OnNewRecord = [this](TClientDataSet* ds) { cdsLancParteANewRecord(ds); };
    // Keeps the relationship and Part B account as they were before the edit; the change, column
    // exit, post and cancel handlers compare against them.
    cdsLancParteA->BeforeEdit = [this](TClientDataSet* ds) { cdsLancParteABeforeEdit(ds); };
    // BeforePost checks the row and notes whether its account lines must go; AfterPost consumes
    // that note once the server has accepted the save.
    cdsLancParteA->BeforePost = [this](TClientDataSet* ds) { cdsLancParteABeforePost(ds); };
    cdsLancParteA->AfterPost = [this](TClientDataSet* ds) { cdsLancParteAAfterPost(ds); };
    // AfterCancel must know whether an insertion or an edit was cancelled.
    cdsLancParteA->BeforeCancel = [this](TClientDataSet*) { lalurAUnit.estadoCancelado = cdsLancParteA->State(); };
    cdsLancParteA->AfterCancel = [this](TClientDataSet* ds) { cdsLancParteAAfterCancel(ds); };
    // Runs while the row is still current, so its relationship can decide whether Part B is
    // cleared; AfterDelete then sends the deletion.
    cdsLancParteA->BeforeDelete = [this](TClientDataSet* ds) { cdsLancParteABeforeDelete(ds); };
    cdsLancParteA->AfterDelete = [this](TClientDataSet* ds) { cdsLancParteAAfterDelete(ds); };
    // Keeps the account lines filtered to the number of the current adjustment.
    cdsLancParteA->AfterScroll = [this](TClientDataSet* ds) { cdsLancParteAAfterScroll(ds); };

    // Zeroes the amount when an edit moves the relationship away from "4", for example from "4" to
    // "2". Setting fields from code must therefore write the relationship before the amount.
    cdsLancParteAIDRELACAO->OnChange = [this](TField* f) { cdsLancParteAIDRELACAOChange(f); };
    cdsLancParteADTLANCAMENT->OnSetText = [this](TField* f, const QString& t) {
        cdsLancParteADTLANCAMENTSetText(f, t);
    };
    cdsLancParteAIDTIPOLANC->OnGetText = [this](TField* f, QString& t, bool d) {
        cdsLancParteAIDTIPOLANCGetText(f, t, d);
    };
    // Changes only the text shown; the handlers still compare the stored codes, such as "4",
    // through AsString.
    cdsLancParteAIDRELACAO->OnGetText = [this](TField* f, QString& t, bool d) {
        cdsLancParteAIDRELACAOGetText(f, t, d);
    };
    cdsLancParteAVRLANCAMENT->OnGetText = [this](TField* f, QString& t, bool d) {
        cdsLancParteAVRLANCAMENTGetText(f, t, d);
    };
    cdsTabelasIDTIPOLANC->OnGetText = [this](TField* f, QString& t, bool d) { cdsTabelasIDTIPOLANCGetText(f, t, d); };

    // The mirror shows its rows the same way; it has no change handler of the relationship.
    cdsLancParteAEspelhoDTLANCAMENT->OnSetText = [this](TField* f, const QString& t) {
        cdsLancParteADTLANCAMENTSetText(f, t);
    };
    cdsLancParteAEspelhoIDTIPOLANC->OnGetText = [this](TField* f, QString& t, bool d) {
        cdsLancParteAIDTIPOLANCGetText(f, t, d);
    };
    cdsLancParteAEspelhoIDRELACAO->OnGetText = [this](TField* f, QString& t, bool d) {
        cdsLancParteAIDRELACAOGetText(f, t, d);
    };
    cdsLancParteAEspelhoVRLANCAMENT->OnGetText = [this](TField* f, QString& t, bool d) {
        cdsLancParteAVRLANCAMENTGetText(f, t, d);
    };

    dbgPadrao->OnEditButtonClick = [this](QObject* s) { dbgPadraoEditButtonClick(s); };
    dbgPadrao->OnColExit = [this](QObject* s) { dbgPadraoColExit(s); };
    // The key is passed by reference so the handler can swallow it: in the relationship column, a
    // "7" typed during an edit is replaced by a null character.
    dbgPadrao->OnKeyPress = [this](QObject* s, QChar& k) { dbgPadraoKeyPress(s, k); };
    dbgPadrao->OnEnter = [this](QObject* s) { dbgPadraoEnter(s); };
    dbgPadrao->OnExit = [this](QObject* s) { dbgPadraoExit(s); };
}
