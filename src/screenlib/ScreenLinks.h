#pragma once

#include <QDate>
#include <QString>
#include <functional>

// How a screen opens a screen of another module: the host installs the opener (it loads that
// module and calls its entry); a screen asks here and never links the other module.
namespace ScreenLinks {

// The adjustments screen at a selection (company, period, tax "I"/"C") standing on the
// adjustment nrSeqLalurA. The result is the entry's: 0 shown, 1 that screen is editing a row,
// 2 no such adjustment in the selection.
using OpenAdjustment =
    std::function<int(const QString& company, const QDate& from, const QDate& to, const QString& tax, double nr)>;

void setOpenAdjustment(OpenAdjustment open); // an empty function removes it
// Raises classlib::Exception when no host installed an opener.
int openAdjustment(const QString& company, const QDate& from, const QDate& to, const QString& tax, double nr);

} // namespace ScreenLinks
