// Linking the ledger items fetched by the automatic linking, one by one.
#include "Cli_fsc41500.h"

namespace {

// Ends a walk on every path: the grid follows again and nothing stays pending.
struct WalkScope {
    TfrmLalurA* f;
    ~WalkScope()
    {
        f->cdsLancCont->EnableControls();
        boReplica = false;
        f->m_replicando = false;
    }
};

} // namespace

void TfrmLalurA::ReplicaLancCont()
{
    // Each linked item saves the account line again, whose after-save comes back here.
    if (m_replicando) {
        return;
    }
    m_replicando = true;
    cdsReplicacao->First();
    cdsLancCont->DisableControls();
    WalkScope scope{this};

    const QString key = QStringLiteral("CDEMPRESA;NRLANCCONT;NRSEQLANC");
    for (; !cdsReplicacao->Eof(); cdsReplicacao->Next()) {
        if (cdsLancContEspelho->Locate(key,
                                       {cdsReplicacaoCDEMPRESA->AsString(), cdsReplicacaoNRLANCCONT->AsString(),
                                        cdsReplicacaoNRSEQLANC->AsString()},
                                       {classlib::TLocateOption::CaseInsensitive})) {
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
    }
}
