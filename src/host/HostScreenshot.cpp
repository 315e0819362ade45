#include "HostScreenshot.h"

#include "BusyIndicator.h"
#include "HostMainWindow.h"
#include "TForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QThread>

bool HostScreenshot::waitUntil(const std::function<bool()>& cond, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!cond()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

bool HostScreenshot::take(HostMainWindow* window, const QString& path, QString* errorText)
{
    QApplication::setActiveWindow(window);
    waitUntil([window]() { return window->isVisible(); }, 3000);

    if (auto* form = qobject_cast<classlib::TForm*>(window->activeScreen())) {
        // Leaving the selection header is what loads the screen.
        if (auto* grid = form->findChild<QWidget*>(QStringLiteral("dbgPadrao"))) {
            form->SetFocusedControl(grid);
        }
    }
    // Idle: no busy indication and nothing left to process for a short while.
    QElapsedTimer quiet;
    quiet.start();
    waitUntil([&quiet]() {
        if (BusyIndicator::isActive() || QApplication::overrideCursor()) {
            quiet.restart();
        }
        return quiet.elapsed() > 400;
    }, 15000);

    // Off screen there is no window frame: draw the title bar ourselves, since a maximized
    // child's caption lives in the main window's title.
    const QPixmap body = window->grab();
    const int titleHeight = 28;
    QPixmap picture(body.width(), body.height() + titleHeight);
    picture.fill(QColor(0x2f, 0x3e, 0x52));
    {
        QPainter painter(&picture);
        QFont font = window->font();
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(10, 0, body.width() - 20, titleHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         window->windowTitle());
        painter.drawPixmap(0, titleHeight, body);
    }
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    if (!picture.save(path, "PNG")) {
        if (errorText) {
            *errorText = QStringLiteral("não foi possível gravar %1").arg(path);
        }
        return false;
    }
    return true;
}
