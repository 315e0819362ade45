/*
 * Fetches block M from the server while the user interface keeps painting. The connection is
 * opened on the calling thread first, then a worker thread makes the request over a connection of
 * its own while a local event loop runs here. The worker leaves its outcome in two local
 * variables, which this thread reads once the worker has ended. A std::exception on either thread
 * becomes the text in error, with an empty result.
 */
#include "EcfBackground.h"

#include "FindingsPacket.h"
#include "HostServer.h"
#include "NetConnection.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <memory>

std::optional<ServerBlockM> fetchBlockM(QWidget* parent, const ecf::RegisterSelection& selection,
                                        ecf::PeriodKind periods, const ecf::AccountNatures& natures, QString* error)
{
    const auto failed = [error](const QString& why) {
        if (error) {
            *error = why;
        }
        return std::nullopt;
    };
    try {
        HostServer::connection().Open(); // the login dialog, when one is needed, belongs here
    } catch (const std::exception& e) {
        return failed(QString::fromUtf8(e.what()));
    }
    // The null button text leaves the dialog without a cancel button, and the range 0 to 0 shows a
    // busy bar instead of a percentage.
    QProgressDialog progress(QStringLiteral("Lendo o registro da empresa %1...").arg(selection.company), QString(), 0,
                             0, parent);
    progress.setObjectName(QStringLiteral("frmEcfProgresso"));
    progress.setWindowTitle(QStringLiteral("Bloco M (ECF)"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    progress.setAutoClose(false);
    progress.setValue(0);

    // The arguments go by position. Company 01, 2024, both taxes and annual periods give "01",
    // 2024.0, "IC", "A" and the natures as text.
    const QVariantList args{
        selection.company, double(selection.year),
        QString(selection.irpj ? QStringLiteral("I") : QString()) + (selection.csll ? QStringLiteral("C") : QString()),
        periods == ecf::PeriodKind::Quarterly ? QStringLiteral("T") : QStringLiteral("A"), natures.toText()};
    std::optional<ServerBlockM> result;
    QString failure;
    // The worker's connection is made, used and closed on the worker thread.
    QThread* worker = QThread::create([&]() {
        try {
            std::unique_ptr<rpc::TNetConnection> connection(HostServer::newWorkerConnection());
            QVariantList sent = args;
            const QVariantList answer = connection->call(QStringLiteral("getBlocoM"), sent).toList();
            if (answer.size() != 2 || answer.at(1).metaType() != QMetaType::fromType<classlib::TDataPacket>()) {
                failure = QStringLiteral("O servidor não respondeu com o bloco M.");
                return;
            }
            result = ServerBlockM{answer.at(0).toString().toLatin1(),
                                  ecf::findingsFromPacket(answer.at(1).value<classlib::TDataPacket>())};
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
    });
    // Connected before start, so even a worker that ends at once has its quit queued for the loop.
    // User input stays held back while the loop runs.
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The lambda holds references to this function's locals, so the thread must have ended before
    // they are read and the thread object is deleted.
    worker->wait();
    delete worker;
    QApplication::restoreOverrideCursor();
    if (!result) {
        return failed(failure);
    }
    return result;
}
