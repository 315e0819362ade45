#include "EcfBackground.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>

std::unique_ptr<ecf::BlockMExport> readWithProgress(QWidget* parent, const ecf::RegisterSelection& selection,
                                                    ecf::PeriodKind periods, const ecf::AccountNatures& natures,
                                                    QString* error)
{
    QProgressDialog progress(QStringLiteral("Lendo o registro da empresa %1...").arg(selection.company), QString(), 0,
                             7, parent);
    progress.setObjectName(QStringLiteral("frmEcfProgresso"));
    progress.setWindowTitle(QStringLiteral("Bloco M (ECF)"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    progress.setAutoClose(false);
    progress.setValue(0);
    QPointer<QProgressDialog> shown(&progress);

    std::unique_ptr<ecf::BlockMExport> result;
    QString failure;
    // The database connection is made, used and closed on the worker thread.
    QThread* worker = QThread::create([&]() {
        try {
            result = std::make_unique<ecf::BlockMExport>(selection, periods, natures, [shown](int step, int steps) {
                QMetaObject::invokeMethod(
                    qApp,
                    [shown, step, steps]() {
                        if (shown) {
                            shown->setValue(step);
                            if (step == steps) {
                                shown->setLabelText(QStringLiteral("Verificando o bloco M..."));
                            }
                        }
                    },
                    Qt::QueuedConnection);
            });
        } catch (const ecf::ReadError& e) {
            failure = e.message();
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        }
    });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    delete worker;
    QApplication::restoreOverrideCursor();
    // The queued progress updates refer to the dialog only through the guarded pointer.
    QCoreApplication::sendPostedEvents(qApp);
    progress.setValue(7);
    if (!result && error) {
        *error = failure;
    }
    return result;
}
