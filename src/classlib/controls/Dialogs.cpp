/*
 * Picks the dialogs service on each call: the pointer given to setDialogs, else one QtDialogs
 * built on first use.
 */
#include "Dialogs.h"

#include "QtDialogs.h"

namespace classlib {

TDialogs::~TDialogs() = default;

namespace {
TDialogs* g_current = nullptr;
}

TDialogs& dialogs()
{
    if (g_current) {
        return *g_current;
    }
    static QtDialogs qtDialogs;
    return qtDialogs;
}

void setDialogs(TDialogs* service)
{
    g_current = service;
}

TDialogs* currentDialogs()
{
    return g_current;
}

} // namespace classlib
