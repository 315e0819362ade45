// Record sets, fields, data sources, lookup queries and the message table of the screen.
// Handlers are bound by each subsystem's bind function, not here.
#include "Cli_fsc41500.h"

#include "Exceptions.h"
#include "PacketLayouts.h"
#include "TADOIBQuery.h"
#include "TMessages.h"

#include <array>

using classlib::TAlignment;
using classlib::TClientDataSet;
using classlib::TDataSource;
using classlib::TField;
using classlib::TFieldDef;
using classlib::TFieldDefs;

namespace {

// How the screen shows a field; its kind and size come from the layout of its packet.
struct FieldLook {
    // Address of the form's own field pointer. addFields writes through it once the field is
    // created, so it must never be null.
    TField** out;
    // Looked up in the packet layout, so it has to match a layout name; it is read as Latin-1,
    // which suits the plain ASCII names.
    const char* name;
    // Read as UTF-8, because labels carry accents. Without one, the field keeps whatever
    // DisplayLabel it was created with.
    const char* label = nullptr; // nullptr: none
    // Being the last member, it can only be set in a row that also fills the label position, hence
    // the nullptr, false pairs in the tables below.
    bool visible = true;
};

// Adds the fields of layout to ds in the order of looks, which name every field of the layout
// once: a field the layout does not have, or one left out, fails at creation.
void addFields(TClientDataSet* ds, const TFieldDefs& layout, std::initializer_list<FieldLook> looks)
{
    // Compared before any field is added, so a mismatch leaves the set without fields. With 8 rows
    // for a layout of 9, the message names the set and gives both numbers. The cast avoids
    // comparing signed with unsigned.
    if (qsizetype(looks.size()) != layout.size()) {
        throw classlib::Exception(QStringLiteral("%1: %2 fields for a layout of %3")
                                      .arg(ds->objectName())
                                      .arg(looks.size())
                                      .arg(layout.size()));
    }
    for (const FieldLook& look : looks) {
        // Type and size are found by name, not by position. That is what lets a mirror list the
        // same layout in another order.
        const TFieldDef& def = layouts::field(layout, QString::fromLatin1(look.name));
        TField* field = ds->AddField(def.name, def.type, def.size);
        if (look.label) {
            field->DisplayLabel = QString::fromUtf8(look.label);
        }
        field->Visible = look.visible;
        *look.out = field;
    }
}

// The adjustments' fields, shared by the working set and its mirror.
void addLancParteAFields(TClientDataSet* ds, const std::array<TField**, 11>& f)
{
    // The positions in f are a contract with both callers: f[2] must be the code, which is
    // right-justified below, and f[5] the relation, which gets the one-digit mask. All elements
    // have the same type, so two swapped pointers would still compile and bind the wrong fields. A
    // list of fewer than 11 would compile too, leaving null pointers at the end for addFields to
    // write through.
    addFields(ds, layouts::lancParteA(),
              {
                  {f[0], "CDEMPRESA", nullptr, false},
                  {f[1], "DTLANCAMENT", "Data"},
                  {f[2], "CDLANCAMENT", "Código"},
                  {f[3], "DSLANCAMENT", "Descrição"},
                  {f[4], "IDTIPOLANC", "Tipo"},
                  {f[5], "IDRELACAO", "Relacionamento"},
                  {f[6], "DSHISTLANC", "Histórico"},
                  {f[7], "VRLANCAMENT", "Valor"},
                  {f[8], "CDCONTCTBLB", nullptr, false},
                  {f[9], "IDTRIBUTO", nullptr, false},
                  {f[10], "NRSEQLALURA", "Número", false},
              });
    (*f[2])->Alignment = TAlignment::RightJustify;
    (*f[5])->EditMask = QStringLiteral("9;0; ");
}

// Each entry is a key, a bar and the text; the key is what callers pass to Msg, as in
// LANCCONT_DEV. Adjacent literals without a comma form one entry, so SOMALANCCONT_DIF is a single
// message of three lines, and a forgotten comma would join two messages. Some texts take %s and
// others %1, %2 and so on; a change of placeholder has to be matched where the message is filled
// in.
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
    "GRAVA_ALT|Deseja gravar as alterações?",
    "CAD_LANC_AUT|Deseja cadastrar os Lançamentos Contábeis automaticamente?",
    "DATA_AUT_INV|As Datas informadas são inválidas. O relacionamento automático dos lançamentos será cancelada.",
    "NAO_EXIS_LANC_PER|Não existe lançamentos contábeis, no período informado, a serem cadastrados automaticamente.",
    "USO|Utilização de saldo",
    "CONST|Constituição de saldo para uso posterior",
    "TIPOUSO_DEV|Tipo do uso do lançamento deve ser informado.",
    "TIPOUSO_INV|Tipo de uso inválido. Favor informar um tipo válido.",
    "ATUALIZA_PARTEB|Atualizando parte B...",
    "LIMITE_COMP|A compensação passa do limite de 30% do lucro ajustado (linha 171) do período %1.\r\n"
    "Lucro ajustado: %2\r\n"
    "Limite: %3\r\n"
    "Já utilizado: %4\r\n"
    "Restante: %5\r\n"
    "Valor desta compensação: %6",
    "SALDO_COMP|A compensação passa do saldo disponível da conta %1 da parte B.\r\n"
    "Saldo disponível no início do período: %2\r\n"
    "Já utilizado: %3\r\n"
    "Restante: %4",
    "CONFIRMA_COMP|Deseja gravar a compensação mesmo assim?",
    "REGISTRA_PREJ|Registrar na Parte B %1 de %2 do %3, com o indicador %4, na conta %5 (criada se ainda não existir)?",
    "SEM_PARTEB|O banco de dados não tem o registro da Parte B: o prejuízo não pode ser registrado.",
};

} // namespace

// Builds each record set with its fields first, then the sources that point at them, and last the
// messages. It assigns the field pointers the rest of the screen uses, so it has to run before any
// code that touches them. dtsPadrao and msgPadrao are used but not created here, so they must
// already exist. No records are loaded at this point; the detail sets, for instance, get theirs in
// preparaDetalhe.
void TfrmLalurA::createDataSets()
{
    // Adjustments and their mirror.
    cdsLancParteA = new TClientDataSet(this, QStringLiteral("cdsLancParteA"));
    // The order has to follow f[0] to f[10] in addLancParteAFields: the third pointer receives
    // CDLANCAMENT, the sixth IDRELACAO.
    addLancParteAFields(cdsLancParteA, {&cdsLancParteACDEMPRESA, &cdsLancParteADTLANCAMENT, &cdsLancParteACDLANCAMENT,
                                        &cdsLancParteADSLANCAMENT, &cdsLancParteAIDTIPOLANC, &cdsLancParteAIDRELACAO,
                                        &cdsLancParteADSHISTLANC, &cdsLancParteAVRLANCAMENT, &cdsLancParteACDCONTCTBLB,
                                        &cdsLancParteAIDTRIBUTO, &cdsLancParteANRSEQLALURA});
    // Sorted by date, then by code, so two adjustments of the same day are listed by their codes.
    cdsLancParteA->SetIndexFieldNames(QStringLiteral("DTLANCAMENT;CDLANCAMENT"));

    cdsLancParteAEspelho = new TClientDataSet(this, QStringLiteral("cdsLancParteAEspelho"));
    // Same helper and same order as the working set, so the labels, alignment and mask agree. No
    // index is given to the mirror here, so its record order should not be assumed to match the
    // sorted working set.
    addLancParteAFields(cdsLancParteAEspelho, {&cdsLancParteAEspelhoCDEMPRESA, &cdsLancParteAEspelhoDTLANCAMENT,
                                               &cdsLancParteAEspelhoCDLANCAMENT, &cdsLancParteAEspelhoDSLANCAMENT,
                                               &cdsLancParteAEspelhoIDTIPOLANC, &cdsLancParteAEspelhoIDRELACAO,
                                               &cdsLancParteAEspelhoDSHISTLANC, &cdsLancParteAEspelhoVRLANCAMENT,
                                               &cdsLancParteAEspelhoCDCONTCTBLB, &cdsLancParteAEspelhoIDTRIBUTO,
                                               &cdsLancParteAEspelhoNRSEQLALURA});
    // Only the mirror's number is locked here; the working set's NRSEQLALURA stays writable.
    cdsLancParteAEspelhoNRSEQLALURA->ReadOnly = true;

    // Standard table of the tax.
    cdsTabelas = new TClientDataSet(this, QStringLiteral("cdsTabelas"));
    // LINHA is hidden but cannot be dropped: the layout check counts it and the index below sorts
    // by it.
    addFields(cdsTabelas, layouts::tabelas(),
              {
                  {&cdsTabelasCDLANCAMENT, "CDLANCAMENT", "Código"},
                  {&cdsTabelasDSLANCAMENT, "DSLANCAMENT", "Descrição"},
                  {&cdsTabelasDTINICIO, "DTINICIO", "Início"},
                  {&cdsTabelasDTFIM, "DTFIM", "Fim"},
                  {&cdsTabelasDSFORMULA, "DSFORMULA", "Fórmula"},
                  {&cdsTabelasIDTIPOLANC, "IDTIPOLANC", "Tipo Lançamento"},
                  {&cdsTabelasLINHA, "LINHA", nullptr, false},
              });
    cdsTabelasDSLANCAMENT->DisplayWidth = 100;
    // The table is listed by its line number, which the user does not see, and not by code.
    cdsTabelas->SetIndexFieldNames(QStringLiteral("LINHA"));

    // Account lines and their mirror (the mirror swaps the last two fields).
    cdsContasLancParteA = new TClientDataSet(this, QStringLiteral("cdsContasLancParteA"));
    // Rows are matched to the layout by name. The two sequence numbers at the end are hidden from
    // the user but travel with each line.
    addFields(cdsContasLancParteA, layouts::contasLancParteA(),
              {
                  {&cdsContasLancParteACDEMPRESA, "CDEMPRESA"},
                  {&cdsContasLancParteADTLANCAMENT, "DTLANCAMENT"},
                  {&cdsContasLancParteACDLANCAMENT, "CDLANCAMENT"},
                  {&cdsContasLancParteACDCONTCTBL, "CDCONTCTBL", "Código"},
                  {&cdsContasLancParteANMCONTCTBL, "NMCONTCTBL", "Nome"},
                  {&cdsContasLancParteAVRCDCONTCTBL, "VRCDCONTCTBL", "Valor"},
                  {&cdsContasLancParteAID, "ID", "DB / CR"},
                  {&cdsContasLancParteANRSEQLALURA, "NRSEQLALURA", nullptr, false},
                  {&cdsContasLancParteANRSEQCONTLALURA, "NRSEQCONTLALURA", nullptr, false},
              });
    // Thousands grouping and two decimals: 1234.5 is laid out as 1,234.50 and 0.5 as 0.50.
    cdsContasLancParteAVRCDCONTCTBL->DisplayFormat = QStringLiteral("#,##0.00");
    // The same pattern while editing, so the amount does not change shape when the cell is
    // entered.
    cdsContasLancParteAVRCDCONTCTBL->EditFormat = QStringLiteral("#,##0.00");
    cdsContasLancParteAVRCDCONTCTBL->Currency = true;

    cdsContasEspelho = new TClientDataSet(this, QStringLiteral("cdsContasEspelho"));
    // Uses the same layout as the working set because preparaDetalhe loads it with that set's own
    // Data. Since the last two fields trade places, copying between the sets by position would
    // exchange NRSEQLALURA and NRSEQCONTLALURA; go by field name or pointer.
    addFields(cdsContasEspelho, layouts::contasLancParteA(),
              {
                  {&cdsContasEspelhoCDEMPRESA, "CDEMPRESA"},
                  {&cdsContasEspelhoDTLANCAMENT, "DTLANCAMENT"},
                  {&cdsContasEspelhoCDLANCAMENT, "CDLANCAMENT"},
                  {&cdsContasEspelhoCDCONTCTBL, "CDCONTCTBL", "Código"},
                  {&cdsContasEspelhoNMCONTCTBL, "NMCONTCTBL", "Nome"},
                  {&cdsContasEspelhoVRCDCONTCTBL, "VRCDCONTCTBL", "Valor"},
                  {&cdsContasEspelhoID, "ID", "DB / CR"},
                  {&cdsContasEspelhoNRSEQCONTLALURA, "NRSEQCONTLALURA", nullptr, false},
                  {&cdsContasEspelhoNRSEQLALURA, "NRSEQLALURA", nullptr, false},
              });
    // The mirror gets the edit pattern alone, without the display pattern or the currency flag of
    // the working set.
    cdsContasEspelhoVRCDCONTCTBL->EditFormat = QStringLiteral("#,##0.00");
    // The line's own number is locked in the mirror, so code that needs another value has to work
    // on cdsContasLancParteA.
    cdsContasEspelhoNRSEQCONTLALURA->ReadOnly = true;

    // Linked entries and their mirror (the mirror has its own field order).
    cdsLancCont = new TClientDataSet(this, QStringLiteral("cdsLancCont"));
    // The three sequence numbers and ID are hidden, yet they are part of each record, so code that
    // fills a new entry has to consider them as well as the visible columns.
    addFields(cdsLancCont, layouts::lancCont(),
              {
                  {&cdsLancContCDEMPRESA, "CDEMPRESA"},
                  {&cdsLancContCDCONTCTBL, "CDCONTCTBL"},
                  {&cdsLancContDTLANCCONT, "DTLANCCONT", "Data"},
                  {&cdsLancContNRLANCCONT, "NRLANCCONT", "Número"},
                  {&cdsLancContNRSEQLANC, "NRSEQLANC", nullptr, false},
                  {&cdsLancContDSHISTLANC, "DSHISTLANC", "Histórico"},
                  {&cdsLancContVRLANCAMENT, "VRLANCAMENT", "Valor"},
                  {&cdsLancContID, "ID", nullptr, false},
                  {&cdsLancContNRSEQCONTLALURA, "NRSEQCONTLALURA", nullptr, false},
                  {&cdsLancContNRSEQLANCLALURA, "NRSEQLANCLALURA", nullptr, false},
              });
    // Sorted by date and then by amount, so a record's place depends on values the user can edit.
    // Do not rely on a record position across a post.
    cdsLancCont->SetIndexFieldNames(QStringLiteral("DTLANCCONT;VRLANCAMENT"));

    cdsLancContEspelho = new TClientDataSet(this, QStringLiteral("cdsLancContEspelho"));
    // Loaded from cdsLancCont->Data(), hence the shared layout. The order differs widely:
    // DTLANCCONT is the third field in the working set and the eighth here, so the two must not be
    // walked in step by index.
    addFields(cdsLancContEspelho, layouts::lancCont(),
              {
                  {&cdsLancContEspelhoCDEMPRESA, "CDEMPRESA"},
                  {&cdsLancContEspelhoNRLANCCONT, "NRLANCCONT"},
                  {&cdsLancContEspelhoNRSEQLANC, "NRSEQLANC", nullptr, false},
                  {&cdsLancContEspelhoCDCONTCTBL, "CDCONTCTBL"},
                  {&cdsLancContEspelhoDSHISTLANC, "DSHISTLANC"},
                  {&cdsLancContEspelhoVRLANCAMENT, "VRLANCAMENT"},
                  {&cdsLancContEspelhoID, "ID"},
                  {&cdsLancContEspelhoDTLANCCONT, "DTLANCCONT"},
                  {&cdsLancContEspelhoNRSEQCONTLALURA, "NRSEQCONTLALURA"},
                  {&cdsLancContEspelhoNRSEQLANCLALURA, "NRSEQLANCLALURA"},
              });

    // Entry search.
    cdsPesquisaLancCont = new TClientDataSet(this, QStringLiteral("cdsPesquisaLancCont"));
    // This layout has its own six columns, with neither date nor account among them; code that
    // turns a found entry into a linked one has to take those two from elsewhere. ID is hidden but
    // still available to that code.
    addFields(cdsPesquisaLancCont, layouts::pesquisaLancCont(),
              {
                  {&cdsPesquisaLancContCDEMPRESA, "CDEMPRESA", "Empresa"},
                  {&cdsPesquisaLancContNRLANCCONT, "NRLANCCONT", "Número"},
                  {&cdsPesquisaLancContNRSEQLANC, "NRSEQLANC", "Partida"},
                  {&cdsPesquisaLancContDSHISTLANC, "DSHISTLANC", "Histórico"},
                  {&cdsPesquisaLancContVRLANCAMENT, "VRLANCAMENT", "Valor"},
                  {&cdsPesquisaLancContID, "ID", nullptr, false},
              });
    // The widths set here and below affect only how the columns are shown, not the size of the
    // stored values, which comes from the layout.
    cdsPesquisaLancContNRLANCCONT->DisplayWidth = 18;
    // The key is made of three columns separated by semicolons: company, entry number and
    // sequence. It is attached to the sequence field alone.
    cdsPesquisaLancContNRSEQLANC->KeyFields = QStringLiteral("CDEMPRESA;NRLANCCONT;NRSEQLANC");
    cdsPesquisaLancContDSHISTLANC->DisplayWidth = 80;
    cdsPesquisaLancContVRLANCAMENT->DisplayWidth = 20;

    // Entries found for automatic linking.
    cdsReplicacao = new TClientDataSet(this, QStringLiteral("cdsReplicacao"));
    // These are the first eight columns of cdsLancCont, in the same order. NRSEQCONTLALURA and
    // NRSEQLANCLALURA, which tie an entry to its account line, are absent and have to be supplied
    // when a found entry is linked. No row has a label.
    addFields(cdsReplicacao, layouts::replicacao(),
              {
                  {&cdsReplicacaoCDEMPRESA, "CDEMPRESA"},
                  {&cdsReplicacaoCDCONTCTBL, "CDCONTCTBL"},
                  {&cdsReplicacaoDTLANCCONT, "DTLANCCONT"},
                  {&cdsReplicacaoNRLANCCONT, "NRLANCCONT"},
                  {&cdsReplicacaoNRSEQLANC, "NRSEQLANC"},
                  {&cdsReplicacaoDSHISTLANC, "DSHISTLANC"},
                  {&cdsReplicacaoVRLANCAMENT, "VRLANCAMENT"},
                  {&cdsReplicacaoID, "ID"},
              });

    // Lookups on the host's shared connection, answered by the server.
    qryEmpresa = new TADOIBQuery(this, QStringLiteral("qryEmpresa"));
    // The query names a server method in place of SQL text, so a rename on the server has to be
    // repeated here.
    qryEmpresa->ServerMethod = QStringLiteral("getEmpresas");
    qryEmpresa->ServerParams = QStringList{QStringLiteral("P_CDEMPRESA"), QStringLiteral("P_TCDEMPRESA")};
    // A query is accepted where addFields expects a TClientDataSet, so its columns go through the
    // same layout check as any other set.
    addFields(qryEmpresa, layouts::empresas(),
              {
                  {&qryEmpresaCDEMPRESA, "CDEMPRESA", "Código"},
                  {&qryEmpresaNMEMPRESA, "NMEMPRESA", "Nome"},
              });

    // The company's analytic accounts.
    qryContCtbl = new TADOIBQuery(this, QStringLiteral("qryContCtbl"));
    qryContCtbl->ServerMethod = QStringLiteral("getContasContabeis");
    // Three parameters, with the company first and the two account ones after it; the company
    // lookup above takes only two.
    qryContCtbl->ServerParams =
        QStringList{QStringLiteral("P_CDEMPRESA"), QStringLiteral("P_CDCONTCTBL"), QStringLiteral("P_TCDCONTCTBL")};
    // addFields needs a place to write every pointer, even for columns the screen never addresses.
    // The array is scratch space: the fields stay with the query after it goes out of scope, and
    // it needs no initial values because it is only written to.
    TField* hidden[5];
    // Two kept fields and five hidden ones make the seven rows the layout check requires, so an
    // unused column cannot simply be left out.
    addFields(qryContCtbl, layouts::contCtbl(),
              {
                  {&qryContCtblCDCONTCTBL, "CDCONTCTBL", "Código"},
                  {&qryContCtblNMCONTCTBL, "NMCONTCTBL", "Nome"},
                  {&hidden[0], "CDNVCONTCTBL", nullptr, false},
                  {&hidden[1], "IDTIPOCONT", nullptr, false},
                  {&hidden[2], "IDCONTCCUS", nullptr, false},
                  {&hidden[3], "IDTIPOCOME", nullptr, false},
                  {&hidden[4], "IDLANCCOME", nullptr, false},
              });

    // Data sources (dtsPadrao comes from the base screen).
    dtsPadrao->SetDataSet(cdsLancParteA);
    // Makes a named source and attaches its set in one step. The set must already exist, which is
    // why the sources come after all the record sets.
    auto source = [this](const char* name, TClientDataSet* ds) {
        auto* s = new TDataSource(this, QString::fromLatin1(name));
        s->SetDataSet(ds);
        return s;
    };
    // The mirrors and cdsReplicacao get no source in this group; they are working data for code,
    // not something these sources offer to controls.
    dtsEmpresa = source("dtsEmpresa", qryEmpresa);
    dtsTabelas = source("dtsTabelas", cdsTabelas);
    dtsContCtbl = source("dtsContCtbl", qryContCtbl);
    // Also passed to HabilitaBotoes, which reads the state and emptiness of this source's set to
    // enable the commands when the account grid is in use.
    dtsContasLancParteA = source("dtsContasLancParteA", cdsContasLancParteA);
    // Plays the same part for the linked entries: confirm and cancel hand it to HabilitaBotoes
    // when that grid has the focus.
    dtsLancCont = source("dtsLancCont", cdsLancCont);
    dtsPesquisaLancCont = source("dtsPesquisaLancCont", cdsPesquisaLancCont);

    // The screen's message table, in its stored order.
    QStringList lines;
    // The loop takes its length from the array, so a new message needs only its own line. The
    // texts are decoded as UTF-8, and this source has to stay in that encoding for the accents to
    // survive.
    for (const char* line : kMessages) {
        lines << QString::fromUtf8(line);
    }
    // The whole list is handed over at once, and has to be in place before the first Msg call on
    // msgPadrao. The cancel question is not among these lines: sbtCancelarClick asks msgPadraoBase
    // for it.
    msgPadrao->SetLines(lines);
}
