#pragma once

// The screen unit's state and the small helpers its handlers share across the subsystem
// folders. Private to the module (and its tests): the host sees only the package's entries.

#include "ClientDataSet.h"

#include <QString>
#include <QVariant>
#include <functional>

class TfrmLalurA;

namespace classlib {
class TDBGrid;
}

// Unit-level state of the screen: shared by all its handlers (and, for frmLalurA, by the
// date-range dialog), alive as long as the module is loaded.
struct LalurAUnit {
    TfrmLalurA* frmLalurA = nullptr; // the one screen instance
    bool boCriado = false;           // the screen was created in this load of the module

    bool boContasFocado = false;      // the command bar acts on the account lines
    bool boLancamentosFocado = false; // the command bar acts on the linked entries
    bool boLancAlterado = false;      // cdsLancParteA in edit or insert, as HabilitaBotoes saw it
    bool boReplica = false;           // entries found by automatic linking wait in cdsReplicacao
    double dtInicial = 0;             // the period of the adjustments loaded last
    double dtFinal = 0;
    double dbFator = 0;      // sign of the side being summed: -1 debit, +1 otherwise
    QString stRelacaoAntiga; // IDRELACAO of the adjustment when its edit began
    QString stContaParteB;   // CDCONTCTBLB when the edit began; the former Part B account
    QVariant arGet;          // the result of the last load call

    bool replicando = false; // a replication walk is in progress (it does not nest)
    // The adjustment's save being checked removes its account lines once the server accepted it.
    bool excluiContasAposGravar = false;
    // What the cancel being handled ended (AfterCancel no longer sees it).
    classlib::TDataSetState estadoCancelado = classlib::TDataSetState::Browse;

    // Everything but the screen instance (frmLalurA, boCriado: the launch's own) back to zero,
    // false or empty. Run at the unit's initialization and at every FormCreate, so nothing
    // carries over from one screen to the next.
    void reset();
};

extern LalurAUnit lalurAUnit;

// The names the handlers use.
inline TfrmLalurA*& frmLalurA = lalurAUnit.frmLalurA;
inline bool& boCriado = lalurAUnit.boCriado;
inline bool& boContasFocado = lalurAUnit.boContasFocado;
inline bool& boLancamentosFocado = lalurAUnit.boLancamentosFocado;
inline bool& boLancAlterado = lalurAUnit.boLancAlterado;
inline bool& boReplica = lalurAUnit.boReplica;
inline double& dtInicial = lalurAUnit.dtInicial;
inline double& dtFinal = lalurAUnit.dtFinal;
inline double& dbFator = lalurAUnit.dbFator;
inline QString& stRelacaoAntiga = lalurAUnit.stRelacaoAntiga;
inline QString& stContaParteB = lalurAUnit.stContaParteB;
inline QVariant& arGet = lalurAUnit.arGet;

// The host's busy indication (ActiveShowAvi) for one block: every activation made through it
// is released when the block ends, on every path. Activations nest, so a save run inside
// another keeps the outer one's indication.
class BusyScope {
public:
    BusyScope() = default; // shows nothing until show()
    explicit BusyScope(int kind, const QString& text = {}) { show(kind, text); }
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

    void show(int kind = 1, const QString& text = {});

private:
    int m_count = 0;
};

// Runs a check that may raise; when it does, before (if given) runs and the focus goes to the
// field, as a failed check leaves it, and the exception goes on.
template <class Check>
void focusOnFailure(classlib::TField* field, Check&& check, const std::function<void()>& before = {})
{
    try {
        check();
    } catch (...) {
        if (before) {
            before();
        }
        field->FocusControl();
        throw;
    }
}

// A record set (or a state) in edit or insert.
bool editing(classlib::TDataSetState state);
bool editing(const classlib::TClientDataSet* ds);

// The relationship type (IDRELACAO) by its digit.
bool feedsParteB(const QString& relacao);        // 1 or 3: a Part B account
bool amountFromAccounts(const QString& relacao); // 2 or 3: the account lines make the amount
bool amountIsTyped(const QString& relacao);      // 1 or 4: typed, no account lines

// The failure of a check: the focus goes to the field, the text of the screen's message key is
// shown and the operation in progress aborts.
[[noreturn]] void refuse(const TfrmLalurA* form, classlib::TField* field, const char* key);

// The header's company code as typed. The edit's own line text holds the digits without the
// mask's blanks; it is read directly so a code that begins with "0" keeps its digit.
QString headerCompany(const TfrmLalurA* form);
// The same at the width it is stored with (Ajusta).
QString headerCompanyStored(const TfrmLalurA* form);

// The field of the grid's current column; empty when none.
QString selectedFieldName(const classlib::TDBGrid* grid);
// A load answer's element 0 holds the server's error as a text.
bool isText(const QVariant& v);
