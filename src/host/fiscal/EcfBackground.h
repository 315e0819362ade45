#pragma once

#include "BlockMExport.h"

#include <QString>
#include <memory>

class QWidget;

// Reads and checks a register on a worker thread while a progress dialog over parent shows
// how far it got (the user interface keeps drawing). Returns nullptr with the reason in error
// when the register cannot be read.
std::unique_ptr<ecf::BlockMExport> readWithProgress(QWidget* parent, const ecf::RegisterSelection& selection,
                                                    ecf::PeriodKind periods, const ecf::AccountNatures& natures,
                                                    QString* error);
