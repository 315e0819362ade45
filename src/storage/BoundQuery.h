#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

#include <functional>

namespace storage {

// A prepared, forward-only query on db, run with values bound by position. When it cannot be
// prepared or run, fail is called with the driver's error and must throw.
QSqlQuery selectBound(QSqlDatabase& db, const QString& sql, const QVariantList& values,
                      const std::function<void(const QSqlError&)>& fail);

} // namespace storage
