#pragma once

#include "Database.h"

#include <QDate>
#include <QString>

// Writes a small register of one company straight into a server database: the rows a rule
// fixture needs and nothing else. Numbers are drawn from counters shared by all companies.
class RegisterRows {
public:
    RegisterRows(server::Database& db, const QString& company);

    // The standard tables both fixtures rely on (both taxes), once per database.
    static void standardTables(server::Database& db);

    struct Adj {
        const char* code = "2.02";
        const char* kind = "A";
        const char* relation = "4";
        double amount = 100.0;
        QString history = QStringLiteral("Histórico");
        QString partB;
        QString tax = QStringLiteral("I");
        QDate date = QDate(2025, 5, 15);
    };
    double adjustment(const Adj& a);
    // The Part B movement the server would store for it (the amount, signed by kind).
    void movement(double nrLalurA, const Adj& a);
    double line(double nrLalurA, const QString& account, double amount);
    // A ledger item, and the same item linked to a line.
    void ledger(const QString& number, const QString& item, const QString& account, double amount, const char* side,
                const QDate& date = QDate(2025, 5, 10));
    void link(double nrConta, const QString& number, const QString& item, const QString& account, double amount,
              const char* side, const QDate& date = QDate(2025, 5, 10));

    // The accounting profit typed for a period of 2025.
    void profit(const QString& period, const QString& tax, double amount);
    // Part B's register: an account (with its opening of 2025 when side is given), an opening
    // of another year, and a movement without Part A.
    void partBAccount(const QString& account, const QString& tax, double opening = 0, const char* side = "D",
                      const QString& standardCode = QStringLiteral("PB0001"));
    void partBOpening(const QString& account, const QString& tax, int year, double amount, const char* side);
    void partBEntry(const QString& account, const QString& tax, const char* indicator, double amount,
                    const QDate& date = QDate(2025, 6, 30), const QString& counterpart = {});

private:
    server::Database& m_db;
    QString m_company;
};
