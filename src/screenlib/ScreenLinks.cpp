/*
 * Keeps one opener for the whole program in a function-local static: setOpenAdjustment replaces
 * it, and openAdjustment forwards to it or throws while it is empty.
 */
#include "ScreenLinks.h"

#include "Exceptions.h"

namespace ScreenLinks {

namespace {
OpenAdjustment& opener()
{
    static OpenAdjustment open;
    return open;
}
} // namespace

void setOpenAdjustment(OpenAdjustment open)
{
    opener() = std::move(open);
}

int openAdjustment(const QString& company, const QDate& from, const QDate& to, const QString& tax, double nr)
{
    if (!opener()) {
        throw classlib::Exception(QStringLiteral("A tela de ajustes (Parte A) não está disponível neste programa."));
    }
    return opener()(company, from, to, tax, nr);
}

} // namespace ScreenLinks
