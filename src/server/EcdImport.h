#pragma once

#include "EcdRecords.h"
#include "Exceptions.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace server {

class Database;

// What one import stored, for the summary and the audit row.
struct EcdImportResult {
    ecd::Header header;
    QString company;
    qint64 accounts = 0;
    qint64 referentials = 0;
    qint64 entries = 0;
    qint64 entryLines = 0;
    qint64 balances = 0;
    qint64 resultBalances = 0;
    qint64 lines = 0;
    QStringList warnings;
    QStringList changedLinks; // linked postings the file changed (accepted, or the import stopped)
};

// Raised when linked postings are gone or changed and the import was not told to accept it;
// nothing is stored. links() lists them, one text each.
class ChangedLinksError : public classlib::Exception {
public:
    ChangedLinksError(const QString& message, QStringList links) : Exception(message), m_links(std::move(links)) {}
    const QStringList& links() const { return m_links; }

private:
    QStringList m_links;
};

// Loads a company's ECD into its books in one transaction: the company's name and CNPJ, its
// chart (I050, I051), the monthly balances (I155), the result balances (I355) and the ledger
// (I200/I250). The file's period is replaced whole. A refused file (ecd::EcdError, "linha N:
// ..."), a cancel or any failure leaves the database as it was.
class EcdImport {
public:
    struct Options {
        QString company;
        QString fileName; // as the audit and ESCRITURACAO name it
        bool acceptChangedLinks = false;
        std::function<void(qint64 bytes)> progress; // may raise to cancel
    };

    // Runs inside the caller's transaction when there is one (the audit row goes with it).
    static EcdImportResult run(Database& db, QIODevice& file, const Options& options);

    // The linked postings of a company whose ledger row is gone or names another account,
    // amount or side; each as one text. Empty company: every company. flaggedOnly: only those
    // an accepted import changed (kept in VINCULOALTERADO), for the check.
    static QStringList changedLinks(Database& db, const QString& company, double from = -1e9, double to = 1e9,
                                    bool flaggedOnly = false, QVector<double>* keys = nullptr);

    static constexpr int kMaxAccountCode = 60; // M310 COD_CTA
    static constexpr int kMaxEntryNumber = 50; // M312 NUM_LCTO
};

} // namespace server
