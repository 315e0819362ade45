#include "Guard.h"

#include "Dialogs.h"
#include "Exceptions.h"

#include <QtGlobal>

namespace classlib {

namespace {
void show(const QString& text)
{
    try {
        dialogs().ShowError(text);
    } catch (...) {
        // The error box itself failed: nothing more can be shown, but nothing may escape.
        qWarning("error box failed: %s", qPrintable(text));
    }
}
} // namespace

void HandleException()
{
    try {
        throw;
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        show(e.Message());
    } catch (const std::exception& e) {
        show(QString::fromUtf8(e.what()));
    } catch (...) {
        show(QStringLiteral("Erro desconhecido."));
    }
}

void guard(const std::function<void()>& fn)
{
    try {
        if (fn) {
            fn();
        }
    } catch (...) {
        HandleException();
    }
}

} // namespace classlib
