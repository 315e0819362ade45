#include "BoundQuery.h"

namespace storage {

QSqlQuery selectBound(QSqlDatabase& db, const QString& sql, const QVariantList& values,
                      const std::function<void(const QSqlError&)>& fail)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        fail(q.lastError());
    }
    for (int i = 0; i < values.size(); ++i) {
        q.bindValue(i, values.at(i));
    }
    if (!q.exec()) {
        fail(q.lastError());
    }
    return q;
}

} // namespace storage
