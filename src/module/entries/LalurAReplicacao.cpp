// Linking the ledger items fetched by the automatic linking, one by one.
#include "Cli_fsc41500.h"

#include "TMaskEdit.h"

#include <QSet>
#include <utility>

namespace {

// Ends a walk on every path: the controls follow again and nothing stays pending.
struct WalkScope {
    TfrmLalurA* f;
    ~WalkScope()
    {
        f->cdsLancCont->EnableControls();
        f->cdsLancParteA->EnableControls();
        boReplica = false;
        lalurAUnit.replicando = false;
        // The totals and the command bar follow once, as the walk's last save left them. Only
        // displays: a failure here must not end the program while the walk's own error leaves.
        const bool totals = std::exchange(f->m_totaisPendentes, false);
        const QString text = std::exchange(f->m_totLancPendente, QString());
        classlib::TDataSource* pending = std::exchange(f->m_botoesPendentes, nullptr);
        try {
            if (totals) {
                f->CalculaAdicExcl();
            }
            if (!text.isNull()) {
                f->medTotLancA->SetText(text);
            }
            if (pending != nullptr) {
                f->HabilitaBotoes(pending);
            }
        } catch (...) {
        }
    }
};

QString itemKey(const classlib::TField* company, const classlib::TField* number, const classlib::TField* item)
{
    return company->AsString().toCaseFolded() + QChar(0x1f) + number->AsString().toCaseFolded() + QChar(0x1f)
           + item->AsString().toCaseFolded();
}

} // namespace

void TfrmLalurA::ReplicaLancCont()
{
    // Each linked item saves the account line again, whose after-save comes back here.
    if (lalurAUnit.replicando) {
        return;
    }
    lalurAUnit.replicando = true;
    cdsReplicacao->First();
    cdsLancCont->DisableControls();
    // The adjustment's amount follows every item; its edits show the last one, once.
    cdsLancParteA->DisableControls();
    WalkScope scope{this};

    // The entries already linked to the line, by company, number and item, compared without
    // regard to case as the mirror's search would; each entry posted by the walk joins them,
    // as it joins the mirror. One search per row stays cheap for long walks.
    QSet<QString> linked;
    for (cdsLancContEspelho->First(); !cdsLancContEspelho->Eof(); cdsLancContEspelho->Next()) {
        linked.insert(itemKey(cdsLancContEspelhoCDEMPRESA, cdsLancContEspelhoNRLANCCONT, cdsLancContEspelhoNRSEQLANC));
    }
    for (; !cdsReplicacao->Eof(); cdsReplicacao->Next()) {
        const QString key = itemKey(cdsReplicacaoCDEMPRESA, cdsReplicacaoNRLANCCONT, cdsReplicacaoNRSEQLANC);
        if (linked.contains(key)) {
            continue;
        }
        cdsLancCont->Insert();
        cdsLancContCDEMPRESA->SetAsString(cdsReplicacaoCDEMPRESA->AsString());
        cdsLancContNRLANCCONT->SetAsString(cdsReplicacaoNRLANCCONT->AsString());
        cdsLancContNRSEQLANC->SetAsString(cdsReplicacaoNRSEQLANC->AsString());
        cdsLancContDTLANCCONT->SetAsDateTime(cdsReplicacaoDTLANCCONT->AsDateTime());
        cdsLancContDSHISTLANC->SetAsString(cdsReplicacaoDSHISTLANC->AsString());
        cdsLancContVRLANCAMENT->SetAsFloat(cdsReplicacaoVRLANCAMENT->AsFloat());
        cdsLancContID->SetAsString(cdsReplicacaoID->AsString());
        cdsLancCont->Post();
        linked.insert(key);
    }
}
