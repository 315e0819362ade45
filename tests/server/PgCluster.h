#pragma once

#include <QString>

// A private PostgreSQL cluster in a temporary directory for this test program, started on
// first use and stopped at exit. url() is empty when PostgreSQL is not installed or fails.
class PgCluster {
public:
    static QString url();
};
