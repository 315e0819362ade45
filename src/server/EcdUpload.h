#pragma once

#include <QString>
#include <QTemporaryFile>
#include <QVariant>
#include <memory>

namespace server {

class Database;

// A company's ECD sent to the server in pieces (ImportaECD): the pieces go to a temporary file
// of the session, and the last one imports the file in the call's transaction. A session holds
// one upload; a new one (empty token), the end of the session or a cancelled import drops it.
// The session keeps it while its calls run on whichever worker's database connection (db).
class EcdUpload {
public:
    // Appends one piece (base64) to the upload named by token (a new one when token is empty or
    // unknown: token receives its name). last 0: answers the bytes received so far; 1: imports
    // and answers the summary [name, CNPJ, start, end, book type, layout, accounts, entries,
    // entry lines, balances, result balances, warnings, changed links]. Linked postings the
    // file changes refuse the call with rpc::ChangedLinks (the upload stays, so the same
    // token with last 1 and accept 1 goes on). Every other refusal is rpc::ServerRefusal.
    QVariant piece(Database& db, const QString& company, const QString& fileName, QString& token, const QString& base64,
                   double last, double accept);

    // The largest piece accepted (decoded): far below the wire's line limit.
    static constexpr qsizetype kMaxPiece = 8 * 1024 * 1024;

private:
    QString m_token;
    QString m_company;
    std::unique_ptr<QTemporaryFile> m_file;
};

} // namespace server
