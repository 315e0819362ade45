/*
 * Lets the user pick a text file and a table type, reads the file into an in-memory table and
 * sends that table to the server in one call. Confirming checks the path, loads the file whole,
 * has CarregaLinhas turn its rows into records of cdsM300, and then calls setTabelas through the
 * connection of the open frmLalurA. The call comes after the last row is read, so a malformed line
 * anywhere means that nothing is sent. FormCreate has to run before a confirmation, because it
 * opens cdsM300.
 */
#include "Cli_fsc41510.h"

#include "Cli_fsc41500.h"
#include "ClientDataSet.h"
#include "Dialogs.h"
#include "ImportFile.h"
#include "ImportLineReader.h"
#include "Routines.h"
#include "TBtnPesquisa.h"
#include "TGroupBox.h"
#include "TLabel.h"
#include "TMaskEdit.h"
#include "TMessages.h"
#include "TRadioGroup.h"
#include "TSpeedButton.h"

#include <QBoxLayout>
#include <QFileInfo>

using namespace classlib;

TfrmImportacao* frmImportacao = nullptr;

namespace {

// Shown both as the path field's tooltip and as the dialog's help text, so the two cannot differ.
const QString kCharsetHelp = QStringLiteral(
    "Arquivo texto separado por \"|\", com uma linha de cabeçalho. Conjunto de caracteres: cada linha é lida "
    "como UTF-8 quando for UTF-8 válido; caso contrário, como Windows-1252 (Europa Ocidental). "
    "Os tamanhos dos campos são contados em caracteres.");

} // namespace

TfrmImportacao::TfrmImportacao(QWidget* parent) : TfrmRotiGeral(parent, QStringLiteral("frmImportacao"))
{
    SetCaption(QStringLiteral("Importação dos Lançamentos da Parte A do LALUR"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    lblCodTela->SetCaption(QStringLiteral("FSC41510"));
    sbtAjuda->SetVisible(false);
    sbtAjuda->SetEnabled(false);

    // Each entry is a key, a bar and the text that Msg returns for that key. The %1 and %2 places
    // are filled with arg() where the message is raised, so their number and order must match
    // those calls.
    msgPadrao->SetLines({
        QStringLiteral("CAMINHO_DEV|Caminho deve ser informado."),
        QStringLiteral("IMPOR_LANC|Realizando a importação dos lançamentos"),
        QStringLiteral("SUCESSO|Importação feita com sucesso!"),
        QStringLiteral("ARQUIVO_INV|Arquivo de importação inválido!"),
        QStringLiteral("CAMINHO_INV|Caminho informado inválido!"),
        // A file that cannot be read or holds no text is refused before anything is sent.
        QStringLiteral("ARQUIVO_NLIDO|Não foi possível ler o arquivo de importação: %1"),
        QStringLiteral("ARQUIVO_NTEXTO|O arquivo de importação não é um arquivo de texto."),
        // Under ARQUIVO_INV: which line is refused and why.
        QStringLiteral("ARQUIVO_LINHA|linha %1: %2 separadores, são necessários 9"),
        // An import without rows would empty the server's table.
        QStringLiteral("ARQUIVO_VAZIO|O arquivo de importação não tem nenhuma linha de lançamento após o cabeçalho. "
                       "Nada foi importado."),
    });

    auto* linha = new QHBoxLayout();
    linha->setSpacing(6);
    lblArquivo = new TLabel(grbDadosRel, QStringLiteral("lblArquivo"), QStringLiteral("Arquivo Origem"));
    lblArquivo->SetBold(true);
    medCaminho = new TMaskEdit(grbDadosRel, QStringLiteral("medCaminho"));
    medCaminho->SetColor(TMaskEdit::clInfoBk());
    medCaminho->setToolTip(kCharsetHelp);
    medCaminho->setMinimumWidth(360);
    lblArquivo->SetFocusControl(medCaminho);
    btpArquivo = new TBtnPesquisa(grbDadosRel, QStringLiteral("btpArquivo"));
    btpArquivo->SetHint(QStringLiteral("Pesquisar"));
    btpArquivo->SetAssociate(medCaminho);
    btpArquivo->setAutoRaise(false);
    btpArquivo->setFixedSize(26, medCaminho->sizeHint().height());
    linha->addWidget(lblArquivo);
    linha->addWidget(medCaminho, 1);
    linha->addWidget(btpArquivo);
    dadosLayout()->addLayout(linha);

    rdgTipo = new TRadioGroup(grbDadosRel, QStringLiteral("rdgTipo"));
    // The order matters: the item's index is sent to the server as the table type, "0" for M300A
    // and "1" for M350A.
    rdgTipo->SetItems({QStringLiteral("Lançamentos Lalur (M300A)"), QStringLiteral("Lançamentos Lacs (M350A)")});
    rdgTipo->SetColumns(2);
    rdgTipo->SetItemIndex(0);
    QFont bold = rdgTipo->font();
    bold.setBold(true);
    rdgTipo->setFont(bold);
    dadosLayout()->addSpacing(6);
    dadosLayout()->addStretch(1);
    dadosLayout()->addWidget(rdgTipo);
    setWhatsThis(kCharsetHelp);

    // The field sizes come from ImportLineReader's own constants, so the table and the reader
    // share one set of limits. The two dates are String fields and hold text, not date values.
    cdsM300 = new TClientDataSet(this, QStringLiteral("cdsM300"));
    cdsM300CDLANCAMENT =
        cdsM300->AddField(QStringLiteral("CDLANCAMENT"), TFieldType::String, ImportLineReader::kLenCodigo);
    cdsM300DSLANCAMENT =
        cdsM300->AddField(QStringLiteral("DSLANCAMENT"), TFieldType::String, ImportLineReader::kLenDescricao);
    cdsM300DTINICIO = cdsM300->AddField(QStringLiteral("DTINICIO"), TFieldType::String, ImportLineReader::kLenData);
    cdsM300DTFIM = cdsM300->AddField(QStringLiteral("DTFIM"), TFieldType::String, ImportLineReader::kLenData);
    cdsM300DSFORMULA =
        cdsM300->AddField(QStringLiteral("DSFORMULA"), TFieldType::String, ImportLineReader::kLenFormula);
    cdsM300IDTIPOLANC = cdsM300->AddField(QStringLiteral("IDTIPOLANC"), TFieldType::String, ImportLineReader::kLenTipo);
    // The whole table goes as Data; no change log is needed.
    cdsM300->LogChanges = false;

    // With no data source the lookup button only runs its before-event: the file chooser.
    btpArquivo->OnBeforePesq = [this](QObject* sender, bool& continua) {
        continua = false;
        btpArquivoClick(sender);
    };
    resize(580, 210);
}

// The global is cleared only if it still points to this dialog; destroying an older one leaves the
// pointer to a newer one alone.
TfrmImportacao::~TfrmImportacao()
{
    if (frmImportacao == this) {
        frmImportacao = nullptr;
    }
}

void TfrmImportacao::FormCreate(QObject* Sender)
{
    TfrmRotiGeral::FormCreate(Sender);
    // The fields were added in the constructor, which must come before the data set is created
    // from them. The test keeps a table that is already open.
    if (!cdsM300->Active()) {
        cdsM300->CreateDataSet();
    }
}

void TfrmImportacao::btpArquivoClick(QObject* /*Sender*/)
{
    const QString path = dialogs().OpenFile(QStringLiteral("Selecione o arquivo do registro M300A"), QString());
    // An empty path means that no file was chosen; the path already typed then stays.
    if (!path.isEmpty()) {
        medCaminho->SetText(path);
    }
}

void TfrmImportacao::sbtConfirmaClick(QObject* /*Sender*/)
{
    const QString caminho = medCaminho->Text();
    // These checks count on MensErro not returning when its second argument is true. Otherwise an
    // empty path would go on to the file test, and a file that is not text would get the read
    // error as well.
    if (EmptyString(caminho)) {
        SetFocusedControl(medCaminho);
        MensErro(msgPadrao->Msg(QStringLiteral("CAMINHO_DEV")), true);
    }
    // A folder fails this test as well as a path that does not exist.
    if (!QFileInfo(caminho).isFile()) {
        SetFocusedControl(medCaminho);
        MensErro(msgPadrao->Msg(QStringLiteral("CAMINHO_INV")), true);
    }
    // The file is read whole and closed here; the header line is skipped below.
    ImportFile arquivo;
    if (!arquivo.load(caminho)) {
        SetFocusedControl(medCaminho);
        if (arquivo.status() == ImportFile::Status::NotText) {
            MensErro(msgPadrao->Msg(QStringLiteral("ARQUIVO_NTEXTO")), true);
        }
        MensErro(msgPadrao->Msg(QStringLiteral("ARQUIVO_NLIDO")).arg(arquivo.errorString()), true);
    }

    // Every activation made here is released when the import ends.
    BusyScope busy(1, msgPadrao->Msg(QStringLiteral("IMPOR_LANC")));
    QString problema;
    // On failure problema holds the line number and separator count, shown as a second line under
    // the general message.
    if (!CarregaLinhas(arquivo, problema)) {
        MensErro(msgPadrao->Msg(QStringLiteral("ARQUIVO_INV")) + QLatin1Char('\n') + problema, true);
    }
    // A file with just a header has no rows to refuse, so CarregaLinhas returns true for it and
    // the empty table has to be caught here, before the call.
    if (cdsM300->IsEmpty()) {
        SetFocusedControl(medCaminho);
        MensErro(msgPadrao->Msg(QStringLiteral("ARQUIVO_VAZIO")), true);
    }

    busy.show();
    // The dialog has no connection of its own; without this test the call below would go through a
    // null pointer.
    if (!frmLalurA) {
        throw Exception(QStringLiteral("A tela de lançamentos da Parte A não está aberta."));
    }
    const QString tipo = QString::number(rdgTipo->ItemIndex());
    // The table travels whole as Data, not as a delta, which is why its change log can stay off.
    CheckResultServ(
        frmLalurA->netLalurA->call(QStringLiteral("setTabelas"), {QVariant::fromValue(cdsM300->Data()), tipo}), true,
        0);
    dialogs().MessageDlg(msgPadrao->Msg(QStringLiteral("SUCESSO")), TMsgDlgType::mtInformation, mbOK);
}

bool TfrmImportacao::CarregaLinhas(const ImportFile& arquivo, QString& problema)
{
    // A second confirmation in the same dialog starts from an empty table instead of adding to the
    // rows of the first.
    cdsM300->EmptyDataSet();
    ImportLine linha;
    for (qsizetype i = 0; i < arquivo.rowCount(); ++i) {
        // Appended, so the table keeps the file's line order.
        cdsM300->Append();
        const int contagem = ImportLineReader::read(arquivo.row(i), linha);
        if (contagem != ImportLineReader::kFieldsWanted) {
            cdsM300->Cancel();
            // Line numbers count the header as line 1; the count holds one for the last field.
            problema = msgPadrao->Msg(QStringLiteral("ARQUIVO_LINHA")).arg(i + 2).arg(contagem - 1);
            return false;
        }
        cdsM300CDLANCAMENT->SetAsString(linha.cdLancamento);
        cdsM300DSLANCAMENT->SetAsString(linha.dsLancamento);
        // A null date leaves the field unset in the new record, so it is not given an empty text;
        // the end date below is treated the same way.
        if (!linha.dtInicio.isNull()) {
            cdsM300DTINICIO->SetAsString(linha.dtInicio.toString());
        }
        if (!linha.dtFim.isNull()) {
            cdsM300DTFIM->SetAsString(linha.dtFim.toString());
        }
        cdsM300DSFORMULA->SetAsString(linha.dsFormula);
        cdsM300IDTIPOLANC->SetAsString(linha.idTipoLanc);
        cdsM300->Post();
    }
    return true;
}
