#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace server {

class Database;

// Part B movements and balances. Rule: a balance (company, account, tax) is always the sum
// of the movements of that account and tax; an account without movements has no balance row.
// A movement is the adjustment's amount, positive for an addition ("A", constitutes balance),
// negative for an exclusion or compensation ("E", "P", uses balance), zero for other kinds.
// All functions run inside the caller's transaction.
class PartB {
public:
    explicit PartB(Database& db) : m_db(db) {}

    // Writes the movement of a stored adjustment of relationship 1 or 3 with a Part B account,
    // or removes it otherwise; recomputes the balances the old and new movement touch.
    void updateFromAdjustment(double nrSeqLalurA);
    // Removes the adjustment's movement and recomputes the balance it touched.
    void removeMovement(double nrSeqLalurA);
    // Recomputes the balance of one account of a company, for every tax.
    void recomputeAccount(const QString& company, const QString& account);
    void recompute(const QString& company, const QString& account, const QString& tax);

    static double signedAmount(const QString& kind, double amount);

private:
    void lock();
    // The adjustment feeds Part B or has a movement stored.
    bool touches(double nrSeqLalurA);
    // The stored row (every column, in the table's order) matching `where` ("... = ?" follows).
    std::optional<QVariantList> row(const QString& table, const QString& where, const QVariantList& binds);
    // A row written with `values` in the `written` columns (none: deleted), for the audit.
    void report(const QString& table, const QVariantList* before, const QStringList& written,
                const QVariantList& values);

    Database& m_db;
    bool m_locked = false;
};

} // namespace server
