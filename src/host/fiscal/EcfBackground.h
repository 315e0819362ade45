#pragma once

#include "AccountNatures.h"
#include "Finding.h"
#include "Periods.h"
#include "RegisterReader.h"

#include <QByteArray>
#include <QString>
#include <optional>

class QWidget;

// Block M of a selection as the server makes it: the file's bytes and the check's findings.
struct ServerBlockM {
    QByteArray file;
    ecf::Findings findings;
};

// Asks the server for block M of the selection (getBlocoM) on a worker thread while a progress
// dialog over parent says it is being read (the user interface keeps drawing). The login, when
// the server wants one, is asked first on this thread. nullopt with the reason in error when the
// server refused or could not be reached.
std::optional<ServerBlockM> fetchBlockM(QWidget* parent, const ecf::RegisterSelection& selection,
                                        ecf::PeriodKind periods, const ecf::AccountNatures& natures, QString* error);
