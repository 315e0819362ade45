#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace server {

class Database;

// The whole register (every table of the schema, users and audit trail included) copied from
// one database to another, for a backup, a restore and a move to PostgreSQL. The source is read
// in one snapshot; the target is written in one transaction, so an interrupted copy leaves it
// as it was. Raises classlib::Exception on failure.
class RegisterCopy {
public:
    // One table's rows and, for a comparison, the sums of its numeric columns and the total
    // length of its texts.
    struct Figures {
        QString table;
        qint64 rows = 0;
        QList<double> sums;
        qint64 textLength = 0;
    };

    // What the database holds ("LANCPARTEA: 12 linhas, ..."); empty when it holds nothing but
    // the empty schema (sequences at zero).
    static QString contents(Database& db);
    // Copies from into to (an empty register: its schema is created or brought up to date in
    // the same transaction). progress, when given, hears each table's name as it starts.
    static void copy(Database& from, Database& to, const std::function<void(const QString&)>& progress = {});
    static QList<Figures> figures(Database& db);
    // The tables whose figures differ between the two, with both figures; empty when they agree.
    static QStringList differences(const QList<Figures>& a, const QList<Figures>& b);
    // The schema's tables present in db, parents first.
    static QStringList tablesOf(Database& db);
};

} // namespace server
