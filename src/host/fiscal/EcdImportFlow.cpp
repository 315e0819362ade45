/*
 * Sends a bookkeeping file to the server in pieces and then asks the server to import it, showing
 * progress and a final summary. A token returned by each upload call ties the pieces together and
 * identifies them in the closing call. The closing call may be refused because existing links
 * would change; the user can then confirm, and it is repeated without sending the file again.
 * Server errors end in one handler that shows the message.
 */
#include "EcdImportFlow.h"

#include "Dialogs.h"
#include "EcdImportDialog.h"
#include "HostSettings.h"
#include "NetConnection.h"
#include "RpcError.h"
#include "ServerAccess.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProgressDialog>

namespace {

// Bytes read from the file per call, before encoding. Base64 adds a third: 1,048,576 bytes travel
// as 1,398,104 characters.
qint64 g_pieceSize = 1024 * 1024;

// Punctuates a 14-character number, so 12345678901234 becomes 12.345.678/9012-34. Text of any
// other length is shown unchanged.
QString cnpjText(const QString& c)
{
    return c.size() == 14
               ? QStringLiteral("%1.%2.%3/%4-%5").arg(c.left(2), c.mid(2, 3), c.mid(5, 3), c.mid(8, 4), c.right(2))
               : c;
}

QString bookName(const QString& type)
{
    if (type == QLatin1String("G")) {
        return QStringLiteral("G - Diário Geral");
    }
    if (type == QLatin1String("R")) {
        return QStringLiteral("R - Diário com Escrituração Resumida");
    }
    if (type == QLatin1String("A")) {
        return QStringLiteral("A - Diário Auxiliar");
    }
    if (type == QLatin1String("B")) {
        return QStringLiteral("B - Livro Balancetes Diários e Balanços");
    }
    return type == QLatin1String("Z") ? QStringLiteral("Z - Razão Auxiliar") : type;
}

// The answer is read by position: 0 name, 1 CNPJ, 2 and 3 the period, 4 book type, 5 layout, 6 to
// 10 the counts, 11 the warnings. A shorter list yields empty texts and zeros rather than failing.
// Counts use Brazilian grouping, so 12345 appears as 12.345.
QString summaryText(const QString& company, const QVariantList& r)
{
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    const auto count = [&](int i) { return br.toString(qint64(r.value(i).toDouble())); };
    QString text = QStringLiteral("Escrituração importada na empresa %1.\n\n"
                                  "Empresa: %2\nCNPJ: %3\nPeríodo: %4 a %5\nLivro: %6 (leiaute %7)\n"
                                  "Contas: %8\nLançamentos: %9\nPartidas: %10\nSaldos: %11\nSaldos de resultado: %12")
                       .arg(company, r.value(0).toString(), cnpjText(r.value(1).toString()),
                            r.value(2).toDate().toString(QStringLiteral("dd/MM/yyyy")),
                            r.value(3).toDate().toString(QStringLiteral("dd/MM/yyyy")), bookName(r.value(4).toString()),
                            count(5), count(6), count(7), count(8), count(9))
                       .arg(count(10));
    const QString warnings = r.value(11).toString();
    text += QStringLiteral("\nAvisos: %1")
                .arg(warnings.isEmpty() ? QStringLiteral("nenhum") : QStringLiteral("\n") + warnings);
    return text;
}

} // namespace

namespace EcdImportFlow {

// Applies to every later import in the process. The size must be above zero, because a read of no
// bytes never reaches the end of the file.
void setPieceSize(qint64 bytes)
{
    g_pieceSize = bytes;
}

void run(QWidget* parent)
{
    EcdImportDialog dialog(parent);
    if (classlib::dialogs().ShowModal(&dialog) != classlib::mrOk) {
        return;
    }
    importFile(parent, dialog.filePath(), dialog.company());
}

// True only after a completed import. A file that cannot be opened, a cancelled upload, a declined
// confirmation and a server error all return false.
bool importFile(QWidget* parent, const QString& path, const QString& company)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        classlib::dialogs().ShowError(QStringLiteral("Não foi possível abrir %1: %2").arg(path, file.errorString()));
        return false;
    }
    const QString name = QFileInfo(path).fileName();
    rpc::TNetConnection net;
    net.ServerName = QStringLiteral("FSC41500.rdmLalurA");
    net.Host = HostSettings::WebURL();
    net.Port = quint16(HostSettings::WebPort());
    ServerAccess::configure(net);
    // The last piece imports the whole file in one call.
    net.TimeoutMs = 3600 * 1000;

    // At least 1, so the progress division is valid for an empty file.
    const qint64 total = qMax<qint64>(1, file.size());
    QProgressDialog progress(QStringLiteral("Enviando %1 ao servidor...").arg(name), QStringLiteral("Cancelar"), 0,
                             1000, parent);
    progress.setObjectName(QStringLiteral("dlgProgressoEcd"));
    progress.setWindowTitle(QStringLiteral("Importar Escrituração Contábil (ECD)"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // With automatic closing and resetting left on, reaching 1000 would hide the dialog before the
    // import stage that reuses it.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumWidth(480);
    progress.setValue(0);
    QString token;
    QVariant answer;
    try {
        // Every piece goes with last = 0; then one call with last = 1 imports what was sent (so
        // the upload's token is known even when the import asks for a confirmation).
        while (!file.atEnd()) {
            // Lets a click on Cancel be delivered before the next piece is read.
            QApplication::processEvents();
            if (progress.wasCanceled()) {
                // Nothing more is sent: the server drops what it received.
                return false;
            }
            const QByteArray piece = file.read(g_pieceSize);
            QVariantList args{company, name, token, QString::fromLatin1(piece.toBase64()), 0.0, 0.0};
            net.call(QStringLiteral("ImportaECD"), args);
            // The call hands the token back in the argument it was passed in. It starts empty and
            // accompanies each following piece.
            token = args.at(2).toString();
            // Thousandths of the file: 1 MiB sent out of 4 MiB gives 250.
            progress.setValue(int(1000 * file.pos() / total));
        }
        // Catches a cancel clicked while the last piece was being sent, the last moment at which
        // it is honoured.
        QApplication::processEvents();
        if (progress.wasCanceled()) {
            return false;
        }
        progress.setLabelText(QStringLiteral("Importando %1 na empresa %2...").arg(name, company));
        progress.setCancelButton(nullptr); // the import is one transaction: it cannot stop half-way
        progress.setRange(0, 0);           // the server reads and stores: busy, without a fraction
        QApplication::processEvents();
        QVariantList finish{company, name, token, QString(), 1.0, 0.0};
        try {
            answer = net.call(QStringLiteral("ImportaECD"), finish);
        } catch (const rpc::RpcError& e) {
            // Only this code leads to a question. Any other error is rethrown to the outer
            // handler, which also receives a failure of the confirmed call.
            if (e.code() != rpc::ChangedLinks) {
                throw;
            }
            progress.hide();
            if (classlib::dialogs().MessageDlg(
                    e.Message()
                        + QStringLiteral("\n\nImportar assim mesmo? Os vínculos afetados ficam apontados na "
                                         "verificação até serem corrigidos."),
                    classlib::TMsgDlgType::mtConfirmation, classlib::mbYes | classlib::mbNo)
                != classlib::mrYes) {
                return false;
            }
            // Same token and no content; the final 1.0 is the user's consent to the changed links.
            QVariantList confirm{company, name, token, QString(), 1.0, 1.0};
            answer = net.call(QStringLiteral("ImportaECD"), confirm);
        }
    } catch (const rpc::RpcError& e) {
        progress.hide();
        classlib::dialogs().ShowError(e.Message());
        return false;
    }
    progress.hide();
    classlib::dialogs().ShowMessage(summaryText(company, answer.toList()));
    return true;
}

} // namespace EcdImportFlow
