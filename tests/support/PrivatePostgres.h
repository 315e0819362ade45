#pragma once

#include <QString>

// A private PostgreSQL cluster in a temporary directory, started on first use and stopped when
// the test program ends. url() is empty when PostgreSQL is not installed or does not start.
class PrivatePostgres {
public:
    static QString url();
    // A fresh, empty database in the cluster for one test; empty when unavailable.
    static QString freshDatabase(const QString& name);
};
