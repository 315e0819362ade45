// Record sets, fields, data sources, lookup queries and the message table of the screen.
// Handlers are bound by each subsystem's bind function, not here.
#include "Cli_fsc41500.h"

#include "TADOIBQuery.h"
#include "TMessages.h"

using classlib::TAlignment;
using classlib::TClientDataSet;
using classlib::TDataSource;
using classlib::TField;
using classlib::TFieldType;

namespace {

struct FieldSpec {
    const char* name;
    TFieldType type;
    int size;
    const char* label; // nullptr: none
    bool visible = true;
};

TField* add(TClientDataSet* ds, const FieldSpec& f)
{
    TField* field = ds->AddField(QString::fromLatin1(f.name), f.type, f.size);
    if (f.label) {
        field->DisplayLabel = QString::fromUtf8(f.label);
    }
    field->Visible = f.visible;
    return field;
}

constexpr TFieldType S = TFieldType::String;
constexpr TFieldType D = TFieldType::DateTime;
constexpr TFieldType F = TFieldType::Float;

// The adjustments' fields, shared by the working set and its mirror.
void addLancParteAFields(TClientDataSet* ds, TField** out)
{
    const FieldSpec specs[] = {
        {"CDEMPRESA", S, 2, nullptr, false},
        {"DTLANCAMENT", D, 0, "Data"},
        {"CDLANCAMENT", S, 10, "Código"},
        {"DSLANCAMENT", S, 1000, "Descrição"},
        {"IDTIPOLANC", S, 1, "Tipo"},
        {"IDRELACAO", S, 1, "Relacionamento"},
        {"DSHISTLANC", S, 200, "Histórico"},
        {"VRLANCAMENT", F, 0, "Valor"},
        {"CDCONTCTBLB", S, 20, nullptr, false},
        {"IDTRIBUTO", S, 1, nullptr, false},
        {"NRSEQLALURA", F, 0, "Número", false},
    };
    int i = 0;
    for (const FieldSpec& f : specs) {
        out[i++] = add(ds, f);
    }
    out[2]->Alignment = TAlignment::RightJustify;
    out[5]->EditMask = QStringLiteral("9;0; ");
}

const char* const kMessages[] = {
    "EMPR_N|Empresa não cadastrada.",
    "EMPR_DEV|Empresa deve ser informada.",
    "DTINI_DEV|Data inicial deve ser informada.",
    "DTFIN_DEV|Data final deve ser informada.",
    "DTFIN_MAIORIGUAL|Data final deve ser maior ou igual à data inicial.",
    "LANC_PADRO|Lançamentos Padronizados",
    "LANC_NIMP_I|Lançamentos padronizados do IRPJ não importados. Favor realizar a importação da tabela M300A no botão de importação.",
    "A|Adição",
    "P|Compensação",
    "E|Exclusão",
    "REL_1|1 - Conta Parte B",
    "REL_2|2 - Conta Contábil",
    "REL_3|3 - Conta Parte B e Conta Contábil",
    "REL_4|4 - Sem Relacionamento",
    "DATA_DEV|Data do lançamento deve ser informada.",
    "CODLANC_DEV|Código do lançamento deve ser informado.",
    "RELAC_DEV|Tipo do relacionamento deve ser informado.",
    "DESCHIST_DEV|Descrição do histórico deve ser informada.",
    "VALOR_DEV|Como o relacionamento do lançamento foi alterado e é diferente de 4, o valor será buscado de acordo com os dados informados na aba \"Detalhes do Lançamento\".",
    "LANC_JA|Lançamento já cadastrado.",
    "COD_NCAD|Código de lançamento não cadastrado.",
    "DTFORA_INTER|Data do lançamento fora do intervalo informado.",
    "R|Rótulo (Não usar)",
    "L|Lucro",
    "CONTA_NCAD|Conta Contábil não cadastrada.",
    "RELAC_1_3|Para lançamentos com o relacionamento do tipo 1 ou 3, é preciso informar a conta contábil utilizada na parte B do Lalur.",
    "CONTCTBL|Conta Contábil",
    "CONTCTBL_NCAD|Conta Contábil não cadastrada.",
    "CONTA_DEV|Conta Contábil deve ser informada.",
    "VALORCONT_DEV|Valor deve ser informado para conta contábil.",
    "CONTA_JA|Conta Contábil já cadastrada.",
    "CONTA_COM_LANC|A conta contábil não pode ser trocada enquanto houver lançamentos contábeis vinculados a ela, que são lançamentos da conta %1. Exclua os lançamentos contábeis vinculados antes de trocar a conta.",
    "NAO_LANCCONT|Conta contábil não possui lançamentos contábeis para a data informada.",
    "LANCCONT|Lançamentos Contábeis",
    "PESQ_LANCCONT|É preciso pesquisar o lançamento contábil.",
    "LANC_INV|Lançamento contábil inválido!",
    "LANCCONT_JARELAC|Lançamento contábil já relacionado para conta informada.",
    "D|DB",
    "C|CR",
    "LANC_NIMP_C|Lançamentos padronizados da CSLL não importados. Favor realizar a importação da tabela M350A no botão de importação.",
    "ID|Identificador de Débito ou Crédito deve ser informado.",
    "SOMALANCCONT_DIF|Somatório dos lançamentos da conta contábil deve ser igual ao valor informado para a mesma.\r\n"
    "Valor Informado: %s\r\n"
    "Valor do Somatório: %s",
    "SOMALANC_DIF|Somatório dos lançamentos da conta contábil deve ser igual ao valor informado para a Adição / Exclusão informada.\r\n"
    "Valor da Adição/Exclusão: %s\r\n"
    "Valor do Somatório das Contas: %s",
    "VALOR_DIF0|Valor do lançamento deve ser diferente de 0.",
    "VALOR_INF|Os valores que compõem este lançamento devem ser informados na aba \"Detalhamento do Lançamento\".",
    "LANCCONT_DEV|Lançamentos Contábeis devem ser informados.",
    "CAD_LANC_AUT|Deseja cadastrar os Lançamentos Contábeis automaticamente?",
    "DATA_AUT_INV|As Datas informadas são inválidas. O relacionamento automático dos lançamentos será cancelada.",
    "NAO_EXIS_LANC_PER|Não existe lançamentos contábeis, no período informado, a serem cadastrados automaticamente.",
    "USO|Utilização de saldo",
    "CONST|Constituição de saldo para uso posterior",
    "TIPOUSO_DEV|Tipo do uso do lançamento deve ser informado.",
    "TIPOUSO_INV|Tipo de uso inválido. Favor informar um tipo válido.",
    "ATUALIZA_PARTEB|Atualizando parte B...",
};

} // namespace

void TfrmLalurA::createDataSets()
{
    // Adjustments and their mirror.
    cdsLancParteA = new TClientDataSet(this, QStringLiteral("cdsLancParteA"));
    {
        TField* f[11];
        addLancParteAFields(cdsLancParteA, f);
        cdsLancParteACDEMPRESA = f[0];
        cdsLancParteADTLANCAMENT = f[1];
        cdsLancParteACDLANCAMENT = f[2];
        cdsLancParteADSLANCAMENT = f[3];
        cdsLancParteAIDTIPOLANC = f[4];
        cdsLancParteAIDRELACAO = f[5];
        cdsLancParteADSHISTLANC = f[6];
        cdsLancParteAVRLANCAMENT = f[7];
        cdsLancParteACDCONTCTBLB = f[8];
        cdsLancParteAIDTRIBUTO = f[9];
        cdsLancParteANRSEQLALURA = f[10];
    }
    cdsLancParteA->SetIndexFieldNames(QStringLiteral("DTLANCAMENT;CDLANCAMENT"));

    cdsLancParteAEspelho = new TClientDataSet(this, QStringLiteral("cdsLancParteAEspelho"));
    {
        TField* f[11];
        addLancParteAFields(cdsLancParteAEspelho, f);
        cdsLancParteAEspelhoCDEMPRESA = f[0];
        cdsLancParteAEspelhoDTLANCAMENT = f[1];
        cdsLancParteAEspelhoCDLANCAMENT = f[2];
        cdsLancParteAEspelhoDSLANCAMENT = f[3];
        cdsLancParteAEspelhoIDTIPOLANC = f[4];
        cdsLancParteAEspelhoIDRELACAO = f[5];
        cdsLancParteAEspelhoDSHISTLANC = f[6];
        cdsLancParteAEspelhoVRLANCAMENT = f[7];
        cdsLancParteAEspelhoCDCONTCTBLB = f[8];
        cdsLancParteAEspelhoIDTRIBUTO = f[9];
        cdsLancParteAEspelhoNRSEQLALURA = f[10];
        cdsLancParteAEspelhoNRSEQLALURA->ReadOnly = true;
    }

    // Standard table of the tax.
    cdsTabelas = new TClientDataSet(this, QStringLiteral("cdsTabelas"));
    cdsTabelasCDLANCAMENT = add(cdsTabelas, {"CDLANCAMENT", S, 10, "Código"});
    cdsTabelasDSLANCAMENT = add(cdsTabelas, {"DSLANCAMENT", S, 1000, "Descrição"});
    cdsTabelasDSLANCAMENT->DisplayWidth = 100;
    cdsTabelasDTINICIO = add(cdsTabelas, {"DTINICIO", S, 10, "Início"});
    cdsTabelasDTFIM = add(cdsTabelas, {"DTFIM", S, 10, "Fim"});
    cdsTabelasDSFORMULA = add(cdsTabelas, {"DSFORMULA", S, 70, "Fórmula"});
    cdsTabelasIDTIPOLANC = add(cdsTabelas, {"IDTIPOLANC", S, 1, "Tipo Lançamento"});
    cdsTabelasLINHA = add(cdsTabelas, {"LINHA", F, 0, nullptr, false});
    cdsTabelas->SetIndexFieldNames(QStringLiteral("LINHA"));

    // Account lines and their mirror (the mirror swaps the last two fields).
    cdsContasLancParteA = new TClientDataSet(this, QStringLiteral("cdsContasLancParteA"));
    cdsContasLancParteACDEMPRESA = add(cdsContasLancParteA, {"CDEMPRESA", S, 2, nullptr});
    cdsContasLancParteADTLANCAMENT = add(cdsContasLancParteA, {"DTLANCAMENT", D, 0, nullptr});
    cdsContasLancParteACDLANCAMENT = add(cdsContasLancParteA, {"CDLANCAMENT", S, 10, nullptr});
    cdsContasLancParteACDCONTCTBL = add(cdsContasLancParteA, {"CDCONTCTBL", S, 20, "Código"});
    cdsContasLancParteANMCONTCTBL = add(cdsContasLancParteA, {"NMCONTCTBL", S, 40, "Nome"});
    cdsContasLancParteAVRCDCONTCTBL = add(cdsContasLancParteA, {"VRCDCONTCTBL", F, 0, "Valor"});
    cdsContasLancParteAVRCDCONTCTBL->DisplayFormat = QStringLiteral("#,##0.00");
    cdsContasLancParteAVRCDCONTCTBL->EditFormat = QStringLiteral("#,##0.00");
    cdsContasLancParteAVRCDCONTCTBL->Currency = true;
    cdsContasLancParteAID = add(cdsContasLancParteA, {"ID", S, 1, "DB / CR"});
    cdsContasLancParteANRSEQLALURA = add(cdsContasLancParteA, {"NRSEQLALURA", F, 0, nullptr, false});
    cdsContasLancParteANRSEQCONTLALURA =
        add(cdsContasLancParteA, {"NRSEQCONTLALURA", F, 0, nullptr, false});

    cdsContasEspelho = new TClientDataSet(this, QStringLiteral("cdsContasEspelho"));
    cdsContasEspelhoCDEMPRESA = add(cdsContasEspelho, {"CDEMPRESA", S, 2, nullptr});
    cdsContasEspelhoDTLANCAMENT = add(cdsContasEspelho, {"DTLANCAMENT", D, 0, nullptr});
    cdsContasEspelhoCDLANCAMENT = add(cdsContasEspelho, {"CDLANCAMENT", S, 10, nullptr});
    cdsContasEspelhoCDCONTCTBL = add(cdsContasEspelho, {"CDCONTCTBL", S, 20, "Código"});
    cdsContasEspelhoNMCONTCTBL = add(cdsContasEspelho, {"NMCONTCTBL", S, 40, "Nome"});
    cdsContasEspelhoVRCDCONTCTBL = add(cdsContasEspelho, {"VRCDCONTCTBL", F, 0, "Valor"});
    cdsContasEspelhoVRCDCONTCTBL->EditFormat = QStringLiteral("#,##0.00");
    cdsContasEspelhoID = add(cdsContasEspelho, {"ID", S, 1, "DB / CR"});
    cdsContasEspelhoNRSEQCONTLALURA = add(cdsContasEspelho, {"NRSEQCONTLALURA", F, 0, nullptr, false});
    cdsContasEspelhoNRSEQCONTLALURA->ReadOnly = true;
    cdsContasEspelhoNRSEQLALURA = add(cdsContasEspelho, {"NRSEQLALURA", F, 0, nullptr, false});

    // Linked entries and their mirror (the mirror has its own field order).
    cdsLancCont = new TClientDataSet(this, QStringLiteral("cdsLancCont"));
    cdsLancContCDEMPRESA = add(cdsLancCont, {"CDEMPRESA", S, 2, nullptr});
    cdsLancContCDCONTCTBL = add(cdsLancCont, {"CDCONTCTBL", S, 20, nullptr});
    cdsLancContDTLANCCONT = add(cdsLancCont, {"DTLANCCONT", D, 0, "Data"});
    cdsLancContNRLANCCONT = add(cdsLancCont, {"NRLANCCONT", S, 12, "Número"});
    cdsLancContNRSEQLANC = add(cdsLancCont, {"NRSEQLANC", S, 5, nullptr, false});
    cdsLancContDSHISTLANC = add(cdsLancCont, {"DSHISTLANC", S, 600, "Histórico"});
    cdsLancContVRLANCAMENT = add(cdsLancCont, {"VRLANCAMENT", F, 0, "Valor"});
    cdsLancContID = add(cdsLancCont, {"ID", S, 2, nullptr, false});
    cdsLancContNRSEQCONTLALURA = add(cdsLancCont, {"NRSEQCONTLALURA", F, 0, nullptr, false});
    cdsLancContNRSEQLANCLALURA = add(cdsLancCont, {"NRSEQLANCLALURA", F, 0, nullptr, false});
    cdsLancCont->SetIndexFieldNames(QStringLiteral("DTLANCCONT;VRLANCAMENT"));

    cdsLancContEspelho = new TClientDataSet(this, QStringLiteral("cdsLancContEspelho"));
    cdsLancContEspelhoCDEMPRESA = add(cdsLancContEspelho, {"CDEMPRESA", S, 2, nullptr});
    cdsLancContEspelhoNRLANCCONT = add(cdsLancContEspelho, {"NRLANCCONT", S, 12, nullptr});
    cdsLancContEspelhoNRSEQLANC = add(cdsLancContEspelho, {"NRSEQLANC", S, 5, nullptr, false});
    cdsLancContEspelhoCDCONTCTBL = add(cdsLancContEspelho, {"CDCONTCTBL", S, 20, nullptr});
    cdsLancContEspelhoDSHISTLANC = add(cdsLancContEspelho, {"DSHISTLANC", S, 600, nullptr});
    cdsLancContEspelhoVRLANCAMENT = add(cdsLancContEspelho, {"VRLANCAMENT", F, 0, nullptr});
    cdsLancContEspelhoID = add(cdsLancContEspelho, {"ID", S, 2, nullptr});
    cdsLancContEspelhoDTLANCCONT = add(cdsLancContEspelho, {"DTLANCCONT", D, 0, nullptr});
    cdsLancContEspelhoNRSEQCONTLALURA = add(cdsLancContEspelho, {"NRSEQCONTLALURA", F, 0, nullptr});
    cdsLancContEspelhoNRSEQLANCLALURA = add(cdsLancContEspelho, {"NRSEQLANCLALURA", F, 0, nullptr});

    // Entry search.
    cdsPesquisaLancCont = new TClientDataSet(this, QStringLiteral("cdsPesquisaLancCont"));
    cdsPesquisaLancContCDEMPRESA = add(cdsPesquisaLancCont, {"CDEMPRESA", S, 2, "Empresa"});
    cdsPesquisaLancContNRLANCCONT = add(cdsPesquisaLancCont, {"NRLANCCONT", S, 12, "Número"});
    cdsPesquisaLancContNRLANCCONT->DisplayWidth = 18;
    cdsPesquisaLancContNRSEQLANC = add(cdsPesquisaLancCont, {"NRSEQLANC", S, 5, "Partida"});
    cdsPesquisaLancContNRSEQLANC->KeyFields = QStringLiteral("CDEMPRESA;NRLANCCONT;NRSEQLANC");
    cdsPesquisaLancContDSHISTLANC = add(cdsPesquisaLancCont, {"DSHISTLANC", S, 600, "Histórico"});
    cdsPesquisaLancContDSHISTLANC->DisplayWidth = 80;
    cdsPesquisaLancContVRLANCAMENT = add(cdsPesquisaLancCont, {"VRLANCAMENT", F, 0, "Valor"});
    cdsPesquisaLancContVRLANCAMENT->DisplayWidth = 20;
    cdsPesquisaLancContID = add(cdsPesquisaLancCont, {"ID", S, 2, nullptr, false});

    // Entries found for automatic linking.
    cdsReplicacao = new TClientDataSet(this, QStringLiteral("cdsReplicacao"));
    cdsReplicacaoCDEMPRESA = add(cdsReplicacao, {"CDEMPRESA", S, 2, nullptr});
    cdsReplicacaoCDCONTCTBL = add(cdsReplicacao, {"CDCONTCTBL", S, 20, nullptr});
    cdsReplicacaoDTLANCCONT = add(cdsReplicacao, {"DTLANCCONT", D, 0, nullptr});
    cdsReplicacaoNRLANCCONT = add(cdsReplicacao, {"NRLANCCONT", S, 12, nullptr});
    cdsReplicacaoNRSEQLANC = add(cdsReplicacao, {"NRSEQLANC", S, 5, nullptr});
    cdsReplicacaoDSHISTLANC = add(cdsReplicacao, {"DSHISTLANC", S, 600, nullptr});
    cdsReplicacaoVRLANCAMENT = add(cdsReplicacao, {"VRLANCAMENT", F, 0, nullptr});
    cdsReplicacaoID = add(cdsReplicacao, {"ID", S, 2, nullptr});

    // Lookup queries on the shared connection.
    qryEmpresa = new TADOIBQuery(this, QStringLiteral("qryEmpresa"));
    qryEmpresa->SQL = QStringList{
        QStringLiteral("SELECT CDEMPRESA, NMEMPRESA"),
        QStringLiteral("  FROM EMPRESA"),
        QStringLiteral(" WHERE ((CDEMPRESA = :P_CDEMPRESA) OR ('T' = :P_TCDEMPRESA))"),
        QStringLiteral(" ORDER BY 1"),
    };
    qryEmpresaCDEMPRESA = add(qryEmpresa, {"CDEMPRESA", S, 2, "Código"});
    qryEmpresaNMEMPRESA = add(qryEmpresa, {"NMEMPRESA", S, 40, "Nome"});

    qryContCtbl = new TADOIBQuery(this, QStringLiteral("qryContCtbl"));
    qryContCtbl->SQL = QStringList{
        QStringLiteral("SELECT CDCONTCTBL, NMCONTCTBL,"),
        QStringLiteral("       CDNVCONTCTBL, IDTIPOCONT,"),
        QStringLiteral("       IDCONTCCUS,   IDTIPOCOME, IDTIPOCOME IDLANCCOME"),
        QStringLiteral("FROM CONTCTBL"),
        QStringLiteral("WHERE"),
        QStringLiteral("     (CDCONTCTBL = :P_CDCONTCTBL OR :P_TCDCONTCTBL = 'T') AND"),
        QStringLiteral("     (IDTIPOCONT = 'A')"),
        QStringLiteral("ORDER BY CDCONTCTBL,"),
        QStringLiteral("         CDNVCONTCTBL"),
        QStringLiteral(" "),
        QStringLiteral(" "),
        QStringLiteral(" "),
    };
    qryContCtblCDCONTCTBL = add(qryContCtbl, {"CDCONTCTBL", S, 18, "Código"});
    qryContCtblNMCONTCTBL = add(qryContCtbl, {"NMCONTCTBL", S, 40, "Nome"});
    for (const char* hidden : {"CDNVCONTCTBL", "IDTIPOCONT", "IDCONTCCUS", "IDTIPOCOME", "IDLANCCOME"}) {
        add(qryContCtbl, {hidden, S, 1, nullptr, false});
    }

    // Data sources (dtsPadrao comes from the base screen).
    dtsPadrao->SetDataSet(cdsLancParteA);
    auto source = [this](const char* name, TClientDataSet* ds) {
        auto* s = new TDataSource(this, QString::fromLatin1(name));
        s->SetDataSet(ds);
        return s;
    };
    dtsEmpresa = source("dtsEmpresa", qryEmpresa);
    dtsTabelas = source("dtsTabelas", cdsTabelas);
    dtsContCtbl = source("dtsContCtbl", qryContCtbl);
    dtsContasLancParteA = source("dtsContasLancParteA", cdsContasLancParteA);
    dtsLancCont = source("dtsLancCont", cdsLancCont);
    dtsPesquisaLancCont = source("dtsPesquisaLancCont", cdsPesquisaLancCont);

    // The screen's message table, in its stored order.
    QStringList lines;
    for (const char* line : kMessages) {
        lines << QString::fromUtf8(line);
    }
    msgPadrao->SetLines(lines);
}
