/*
 * Counts nested busy activations in one process-wide state and mirrors the count with override
 * cursors and a single reusable label. Every activation pushes one wait cursor and every counted
 * release pops one, so callers must pair the two calls. Only the release that brings the depth
 * back to zero hides the label, which is then kept for the next activation.
 */
#include "BusyIndicator.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace {

struct State {
    int depth = 0;
    int kind = 0;
    QString lastText;
    // The host window owns the label as its parent; when that window is destroyed this pointer
    // turns null by itself, and the next activation makes a new label.
    QPointer<QLabel> overlay;
};

State& state()
{
    static State s;
    return s;
}

void placeOverlay(QLabel* label)
{
    QWidget* host = label->parentWidget();
    label->adjustSize();
    // 260 x 48 is the smallest size; on an 800 x 600 host such a label lands at (270, 276).
    const QSize size = label->size().expandedTo(QSize(260, 48));
    label->resize(size);
    label->move((host->width() - size.width()) / 2, (host->height() - size.height()) / 2);
}

} // namespace

QString BusyIndicator::defaultText(int kind)
{
    switch (kind) {
    case 1:
        return QStringLiteral("Gravando...");
    case 6:
        return QStringLiteral("Pesquisando...");
    default:
        return QStringLiteral("Aguarde, processando...");
    }
}

void BusyIndicator::activate(QWidget* mainForm, int kind, const QString& text)
{
    State& s = state();
    ++s.depth;
    s.kind = kind;
    s.lastText = text.isEmpty() ? defaultText(kind) : text;
    QApplication::setOverrideCursor(Qt::WaitCursor);

    QWidget* host = mainForm ? mainForm : QApplication::activeWindow();
    // Without a window the activation still counts and its cursor stays, so the matching
    // deactivate() has something to undo.
    if (!host) {
        return;
    }
    if (!s.overlay || s.overlay->parentWidget() != host) {
        delete s.overlay.data();
        auto* label = new QLabel(host);
        label->setObjectName(QStringLiteral("busyIndicator"));
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("QLabel { background: #fffbe6; color: #333; border: 1px solid #c8a800;"
                                            " border-radius: 4px; padding: 10px 18px; font-weight: bold; }"));
        s.overlay = label;
    }
    // Nested activations with the same text find it already painted: long walks of saves
    // would otherwise paint it again for every one.
    if (s.overlay->isVisible() && s.overlay->text() == s.lastText) {
        return;
    }
    s.overlay->setText(s.lastText);
    placeOverlay(s.overlay);
    s.overlay->raise();
    s.overlay->show();
    // Server calls block the event loop: paint the text now so the user sees it.
    s.overlay->repaint();
}

void BusyIndicator::deactivate()
{
    State& s = state();
    // A surplus release must not pop a cursor that other code pushed.
    if (s.depth == 0) {
        return;
    }
    --s.depth;
    QApplication::restoreOverrideCursor();
    if (s.depth == 0 && s.overlay) {
        s.overlay->hide();
    }
}

bool BusyIndicator::isActive()
{
    return state().depth > 0;
}
int BusyIndicator::kind()
{
    return state().kind;
}
QString BusyIndicator::lastText()
{
    return state().lastText;
}
