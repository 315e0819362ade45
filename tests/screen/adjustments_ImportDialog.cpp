// The import dialog: files of each kind, what is sent, what the user sees, the next load.
#include "adjustments_AdjustmentTestBase.h"

#include "Cli_fsc41510.h"
#include "DataPacket.h"
#include "TBtnPesquisa.h"
#include "THostApplication.h"
#include "TMaskEdit.h"
#include "TRadioGroup.h"
#include "TSpeedButton.h"
#include "TestPaths.h"

#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Feeds the import dialog files written byte by byte and checks both the text shown to the user
// and the table handed to the server. Typically a test builds the bytes, write() puts them in a
// temporary folder, confirm() types the path and presses the button, and sent() takes the table
// from the server's call log. Refused input must leave that log without new calls. The last two
// tests cover the file chooser and the way from the toolbar button to the next load.
const QByteArray kHeader = "CODIGO|DESCRICAO|DT_INI|DT_FIN|A|B|C|D|FORMULA|TIPO\n";
const QString kSucesso = QStringLiteral("Importação feita com sucesso!");
const QString kInvalido = QStringLiteral("Arquivo de importação inválido!");

class ImportTest : public AdjustmentTest {
protected:
    void SetUp() override
    {
        // The base comes first because the dialog is created on screen().
        AdjustmentTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_dialog = Application().CreateForm<TfrmImportacao>(screen());
    }
    void TearDown() override
    {
        // Deleted before the base teardown, while the screen it was created on still exists. If
        // SetUp stopped early the pointer is null and the delete does nothing.
        delete m_dialog;
        AdjustmentTest::TearDown();
    }

    QString write(const QByteArray& bytes)
    {
        // A new name for each call, f1.txt, f2.txt and so on, so a test can write several files
        // without overwriting one.
        const QString path = m_dir.filePath(QStringLiteral("f%1.txt").arg(++m_files));
        QFile f(path);
        // Opened without text mode, so CR, LF and zero bytes reach the disk exactly as given. The
        // file is closed when f goes out of scope, before the dialog reads it.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Types the path, clicks the table's kind and the confirm button; returns the texts shown.
    QStringList confirm(const QString& path, const QString& expected, int tipo = 0)
    {
        // A driver of its own, since driver() sends its keys to the adjustment screen and not to
        // this dialog.
        testsupport::ScreenDriver keys(m_dialog);
        // The same dialog is confirmed several times in some tests, so the previous path has to go
        // first.
        keys.clearText(m_dialog->medCaminho);
        keys.typeText(path);
        EXPECT_TRUE(keys.clickRadio(m_dialog->rdgTipo, tipo));
        EXPECT_EQ(m_dialog->rdgTipo->ItemIndex(), tipo);
        // Success is the only text that comes as a message; whatever else is passed is awaited as
        // an error.
        if (expected == kSucesso) {
            dlg().expectMessage(classlib::mrOk, expected);
        } else {
            dlg().expectError(expected);
        }
        // From here calls() covers this confirmation only.
        mark();
        // Lets the return value skip dialogs of earlier confirmations: with two shown before,
        // mid(2) starts at the new one.
        const qsizetype before = dlg().shown().size();
        keys.click(m_dialog->sbtConfirma);
        EXPECT_TRUE(dlg().unexpected().isEmpty()) << dlg().unexpected().join(QStringLiteral("; ")).toStdString();
        EXPECT_TRUE(dlg().pending().isEmpty()) << dlg().pending().join(QStringLiteral("; ")).toStdString();
        return dlg().shownTexts().mid(before);
    }

    // The table sent by the last setTabelas, with its selector.
    classlib::TDataPacket sent(QString* selector = nullptr) const
    {
        // Walks the log from its end, so the newest table wins. It does not stop at the last mark:
        // after a refused file it would return the table of an earlier import, so look at calls()
        // first when nothing may have been sent.
        for (auto it = screen()->netLalurA->callLog().crbegin(); it != screen()->netLalurA->callLog().crend(); ++it) {
            if (it->method == QLatin1String("setTabelas")) {
                if (selector) {
                    *selector = it->args.value(1).toString();
                }
                return it->args.value(0).value<classlib::TDataPacket>();
            }
        }
        // An empty packet, with no rows, when no table was ever sent.
        return {};
    }
    QVariant cell(const classlib::TDataPacket& p, int row, const char* field) const
    {
        return p.rows().at(row).at(p.fieldIndex(QLatin1String(field)));
    }

    QTemporaryDir m_dir;
    int m_files = 0;
    TfrmImportacao* m_dialog = nullptr;
};

const QString kVazio = QStringLiteral("O arquivo de importação não tem nenhuma linha de lançamento após o cabeçalho. "
                                      "Nada foi importado.");

struct FileCase {
    const char* name;
    QByteArray body; // after the header line
    bool accepted;
    int rows;
    QString refusal = {}; // the line under "Arquivo de importação inválido!"
};

class ImportDialogFiles : public ImportTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(ImportDialogFiles, AcceptedWholeOrNotSentAtAll)
{
    const FileCase& c = GetParam();
    // The full text is compared, including the line number and the count of separators, not just
    // the first sentence.
    const QString expected = c.accepted ? kSucesso : kInvalido + QLatin1Char('\n') + c.refusal;
    const QStringList shown = confirm(write(kHeader + c.body), expected);
    EXPECT_EQ(shown.value(0), expected);
    if (c.accepted) {
        EXPECT_EQ(calls(), QStringList{QStringLiteral("setTabelas")});
        EXPECT_EQ(sent().rows().size(), c.rows);
    } else {
        EXPECT_EQ(calls(), QStringList()) << "nothing is sent";
    }
}

// Ten fields need nine bars. One break after the last row is optional, but a second one makes a
// blank line: header, row and blank line give "linha 3". CR, LF and CRLF each end a line, even
// mixed in one file. In BadLineAfterGoodOnes the two good rows are dropped with the bad fourth
// line, since a file is sent whole or not at all.
INSTANTIATE_TEST_SUITE_P(
    Format, ImportDialogFiles,
    ::testing::Values(
        FileCase{"TwoRows", "1|A|01012026||||||F|A\n2|B|||||||F|E\n", true, 2},
        FileCase{"NoFinalBreak", "1|A|||||||F|A", true, 1},
        FileCase{"CrOnly", "1|A|||||||F|A\r2|B|||||||F|E\r", true, 2},
        FileCase{"MixedLineEnds", "1|A|||||||F|A\r\n2|B|||||||F|E\r3|C|||||||F|E\n", true, 3},
        FileCase{"BlankLineInTheMiddle", "1|A|||||||F|A\n\n2|B|||||||F|E\n", false, 0,
                 u"linha 3: 0 separadores, são necessários 9"_qs},
        FileCase{"BlankLineAtTheEnd", "1|A|||||||F|A\n\n", false, 0, u"linha 3: 0 separadores, são necessários 9"_qs},
        FileCase{"BlankLineBetweenCrs", "1|A|||||||F|A\r\r", false, 0, u"linha 3: 0 separadores, são necessários 9"_qs},
        FileCase{"EightBars", "1|A||||||F|A\n", false, 0, u"linha 2: 8 separadores, são necessários 9"_qs},
        FileCase{"BadLineAfterGoodOnes", "1|A|||||||F|A\n2|B|||||||F|E\n3|B|C\n", false, 0,
                 u"linha 4: 2 separadores, são necessários 9"_qs}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// An import without rows would leave the tax without its standard table: it is not sent.
TEST_F(ImportTest, AFileWithoutRowsSendsNothing)
{
    // No bytes at all, a header with its line break, and a header without one get the same answer.
    for (const QByteArray& bytes : {QByteArray(), kHeader, QByteArray("CODIGO|DESCRICAO")}) {
        SCOPED_TRACE(bytes.toStdString());
        EXPECT_EQ(confirm(write(bytes), kVazio).value(0), kVazio);
        EXPECT_EQ(calls(), QStringList());
    }
}

// The table the server holds is what a file of CR line ends carries, not an empty one.
TEST_F(ImportTest, AFileWithCrLineEndsReplacesTheTableWithItsRows)
{
    QByteArray body;
    for (int i = 1; i <= 30; ++i) {
        body += "9." + QByteArray::number(i) + "|Linha " + QByteArray::number(i) + "|||||||F|A\r";
    }
    QByteArray header = kHeader;
    // The header gets CR too, so the file holds no LF; a reader that split at LF alone would see
    // one long header and no rows.
    header.replace('\n', '\r');
    ASSERT_EQ(confirm(write(header + body), kSucesso).value(0), kSucesso);
    EXPECT_EQ(sent().rows().size(), 30);
    load();
    EXPECT_EQ(screen()->cdsTabelas->RecordCount(), 30);
    // The last code is looked up as well, to show that the final row, 9.30, arrived.
    EXPECT_TRUE(screen()->cdsTabelas->Locate(QStringLiteral("CDLANCAMENT"), QStringLiteral("9.30")));
}

TEST_F(ImportTest, FieldsAreStoredByTheFormatsRules)
{
    // The first row is cut to the field sizes: 350 letters to 300, 250 to 200, Pxx to P. It has
    // ten bars, so nine is a minimum and the surplus yy is dropped. The second row has exactly
    // nine because its leading bar makes up for a missing one, which leaves the code empty.
    const QByteArray body = "AB|" + QByteArray(350, 'd') + "||31122026|x|x|x|x|" + QByteArray(250, 'f') + "|Pxx|yy\n"
                            + "|shift|01012026|||||||E\n";
    QString selector;
    ASSERT_EQ(confirm(write(kHeader + body), kSucesso, 1).value(0), kSucesso);
    const classlib::TDataPacket p = sent(&selector);
    // The index of the chosen radio button travels as text in the second argument.
    EXPECT_EQ(selector, QStringLiteral("1"));
    ASSERT_EQ(p.rows().size(), 2);
    EXPECT_EQ(cell(p, 0, "CDLANCAMENT").toString(), QStringLiteral("AB"));
    EXPECT_EQ(cell(p, 0, "DSLANCAMENT").toString(), QString(300, QLatin1Char('d')));
    EXPECT_FALSE(cell(p, 0, "DTINICIO").isValid()) << "an empty date stays null";
    // Eight digits in the file, 31122026, are stored with slashes.
    EXPECT_EQ(cell(p, 0, "DTFIM").toString(), QStringLiteral("31/12/2026"));
    EXPECT_EQ(cell(p, 0, "DSFORMULA").toString(), QString(200, QLatin1Char('f')));
    EXPECT_EQ(cell(p, 0, "IDTIPOLANC").toString(), QStringLiteral("P"));
    EXPECT_EQ(cell(p, 1, "CDLANCAMENT").toString(), QString()) << "a leading bar shifts the fields";
    EXPECT_EQ(cell(p, 1, "DSLANCAMENT").toString(), QStringLiteral("shift"));
}

TEST_F(ImportTest, AccentsArriveIntactFromUtf8AndWindows1252)
{
    const QString expected = u"Provisão para férias e 13º salário"_qs;
    struct Enc {
        const char* name;
        QByteArray bytes;
    };
    // toLatin1() can stand for Windows-1252 here because the accented letters and the º of this
    // text have the same bytes in both.
    for (const Enc& e : {Enc{"utf8", expected.toUtf8()}, Enc{"cp1252", expected.toLatin1()}}) {
        SCOPED_TRACE(e.name);
        ASSERT_EQ(confirm(write(kHeader + "9|" + e.bytes + "|||||||F|A\n"), kSucesso).value(0), kSucesso);
        EXPECT_EQ(cell(sent(), 0, "DSLANCAMENT").toString(), expected);
    }
    // A UTF-8 file with one Windows-1252 row: each row keeps its own accents.
    const QByteArray mixed = kHeader + "1|" + expected.toUtf8() + "|||||||F|A\n2|" + expected.toLatin1()
                             + "|||||||F|A\n3|" + expected.toUtf8() + "|||||||F|A\n";
    // The encoding has to be settled row by row: one choice for the whole file would garble either
    // the second row or the other two.
    ASSERT_EQ(confirm(write(mixed), kSucesso).value(0), kSucesso);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(cell(sent(), row, "DSLANCAMENT").toString(), expected) << row;
    }
}

TEST_F(ImportTest, PathErrorsAndNonTextFilesSendNothing)
{
    struct Case {
        QString path;
        QString text;
    };
    const char raw[] = "H\n1|a\0b|||||||F|A\n";
    // The explicit length keeps the zero byte inside the row and drops only the literal's
    // terminator. The row has its nine bars, so the zero byte is the reason for the refusal.
    const QString binary = write(QByteArray(raw, sizeof(raw) - 1));
    // The third path exists but is a folder, and gets the same answer as a missing file.
    for (const Case& c : {Case{QString(), u"Caminho deve ser informado."_qs},
                          Case{m_dir.filePath(QStringLiteral("missing.txt")), u"Caminho informado inválido!"_qs},
                          Case{m_dir.path(), u"Caminho informado inválido!"_qs},
                          Case{binary, u"O arquivo de importação não é um arquivo de texto."_qs}}) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(confirm(c.path, c.text).value(0), c.text);
        EXPECT_EQ(calls(), QStringList());
    }
}

TEST_F(ImportTest, FileChooserFillsThePathAndCancelKeepsIt)
{
    testsupport::ScreenDriver keys(m_dialog);
    keys.typeText(m_dialog->medCaminho, QStringLiteral("typed.txt"));
    // An empty name stands for a cancelled chooser, which must leave the typed path alone.
    dlg().expectFile(QString());
    keys.click(m_dialog->btpArquivo);
    EXPECT_EQ(m_dialog->medCaminho->Text(), QStringLiteral("typed.txt"));
    dlg().expectFile(QStringLiteral("pasta/M300A.txt"));
    keys.click(m_dialog->btpArquivo);
    EXPECT_EQ(m_dialog->medCaminho->Text(), QStringLiteral("pasta/M300A.txt"));
    ASSERT_FALSE(dlg().shown().isEmpty());
    EXPECT_EQ(dlg().shown().last().title, QStringLiteral("Selecione o arquivo do registro M300A"));
}

TEST_F(ImportTest, TheButtonOpensANewDialogAndTheNextLoadOffersTheImportedCodes)
{
    const QString sample = testsupport::sourceDir() + QStringLiteral("/data/M300A_exemplo.txt");
    // The handler runs inside the click on the import button further down, with the dialog that
    // the screen itself opens, not with m_dialog.
    dlg().expectModal([&](QWidget* form) {
        auto* d = qobject_cast<TfrmImportacao*>(form);
        EXPECT_NE(d, nullptr);
        if (d) {
            EXPECT_EQ(d->Caption(), QStringLiteral("Importação dos Lançamentos da Parte A do LALUR"));
            EXPECT_EQ(d->rdgTipo->ItemIndex(), 0);
            EXPECT_TRUE(d->cdsM300->IsEmpty());
            testsupport::ScreenDriver keys(d);
            keys.typeText(d->medCaminho, sample);
            keys.click(d->sbtConfirma);
        }
        // Closing with cancel does not undo the import: the server already has the table once the
        // success message was shown.
        return classlib::mrCancel;
    });
    // Queued before the click because the message appears while the handler is still running.
    dlg().expectMessage(classlib::mrOk, kSucesso);
    load();
    ASSERT_TRUE(screen()->btnImportar->isEnabled());
    driver().click(screen()->btnImportar);
    EXPECT_TRUE(dlg().pending().isEmpty()) << dlg().pending().join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(dlg().unexpected().isEmpty()) << dlg().unexpected().join(QStringLiteral("; ")).toStdString();

    // The screen takes up the new table only with another load; the 40 records below are those of
    // the sample file.
    load();
    TfrmLalurA* s = screen();
    EXPECT_EQ(s->cdsTabelas->RecordCount(), 40);
    ASSERT_TRUE(s->cdsTabelas->Locate(QStringLiteral("CDLANCAMENT"), QStringLiteral("10")));
    EXPECT_EQ(s->cdsTabelasDSLANCAMENT->AsString(), u"Provisão para férias e 13º salário de dirigentes"_qs);
}

} // namespace
