#pragma once

#include <memory>

#include "DataPacket.h"
#include "Users.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>

namespace server {

class Database;

// The methods of the remote data module "FSC41500.rdmLalurA", one function per method, with
// the arguments already in their C++ kinds (dates as day counts). Each call is one
// transaction on the given connection. Refusals raise rpc::RpcError(ServerRefusal) with the
// text the screen shows; nothing of a refused call is written.
class EcdUpload;

class LalurService {
public:
    explicit LalurService(Database& db);
    ~LalurService();

    // [adjustments, standard table]; or [error text, null] for a bad tax letter or period.
    QVariantList GetLancParteA(const QString& company, double start, double end, const QString& tax);
    // [account lines, entries linked to them]; two empty packets for an unknown adjustment.
    QVariantList getContasLancParteA(double nrSeqLalurA);

    double getProximoCodigo();
    double getProximoCodigoConta();
    double getProximoCodigoLanc();

    bool setLancamento(const classlib::TDelta& delta);
    bool setContasLancParteA(const classlib::TDelta& delta);
    bool setLancConta(const classlib::TDelta& delta);

    bool ExcluiLancLalur(double nrSeqLalurA);
    bool ExcluiLancamentosConta(double nrSeqContLalurA);
    // selector "0" IRPJ, "1" CSLL; the rows' order becomes LINHA 1..n.
    bool setTabelas(const classlib::TDataPacket& table, const QString& selector);

    classlib::TDataPacket getLancContAut(const QString& company, const QString& account, double start, double end);
    classlib::TDataPacket getPesqLancCont(const QString& company, double date, const QString& account);
    bool ValidaLancCont(const QString& company, const QString& number, const QString& item);

    bool AtualizaParteB(const QString& company, double nrSeqLalurA);
    bool ApagaParteB(const QString& company, double nrSeqLalurA);
    bool AtualizaSaldoParteB(const QString& company, double nrSeqLalurA, const QString& flag, QString& account);

    // The upload ImportaECD adds to until the next call of setUpload: a connection's own, set by
    // its session for each call (nullptr: this service's own, for direct use).
    void setUpload(EcdUpload* upload);
    // Part B's own register: its accounts with their opening per year, the movements without
    // Part A and the balance control computed from them (LalurServiceParteB.cpp). year is the
    // calendar year; tax "I" or "C".
    // [accounts with the year's opening, movements and closing, movements without Part A of the
    // year, the adjustments' Part B movements of the year].
    QVariantList GetParteB(const QString& company, double year, const QString& tax);
    // The balance control per account and period; periods "A" (A00) or "T" (T01..T04).
    classlib::TDataPacket getControleParteB(const QString& company, double year, const QString& tax,
                                            const QString& periods);
    // Writes an account's data and its opening balance of year (inserting or replacing both).
    bool setContaParteB(const QString& company, const QString& tax, const QString& account, const QString& description,
                        double created, const QString& standardCode, std::optional<double> limit, const QString& cnpj,
                        double year, double opening, const QString& side);
    // Removes an account and its openings; refused while movements without Part A name it.
    bool ExcluiContaParteB(const QString& company, const QString& tax, const QString& account);
    // Writes a movement without Part A: number 0 inserts one with a drawn number. Returns the
    // movement's number.
    double setLancParteB(const QString& company, double nrSeq, double date, const QString& tax, const QString& account,
                         double amount, const QString& indicator, const QString& counterpart, const QString& history,
                         const QString& realisation);
    bool ExcluiLancParteB(const QString& company, double nrSeq);
    // Next year's openings from this year's closing, for the tax's registered accounts. When
    // next year already has openings and overwrite is not "S", nothing is written and the
    // answer is minus their count; otherwise the number of openings written.
    double CopiaSaldosParteB(const QString& company, double year, const QString& tax, const QString& overwrite);
    // One piece of a company's ECD (see EcdUpload::piece); the last one imports the file.
    QVariant ImportaECD(const QString& company, const QString& fileName, QString& token, const QString& piece,
                        double last, double accept);
    // The real profit (LalurServiceLucro.cpp). The accounting profit of a period and tax typed
    // where there is no ECD, and its removal.
    bool setLucroContabil(const QString& company, double year, const QString& period, const QString& tax, double value);
    bool ExcluiLucroContabil(const QString& company, double year, const QString& period, const QString& tax);
    // The demonstration of the real profit of a period ("A00", "T01".."T04") and tax.
    QVariant getDemonstracao(const QString& company, double year, const QString& period, const QString& tax);
    // The figures of the 30 % limit and of the Part B balance for a compensation (kind P) as it
    // would be saved: [period, line 171, limit, used by the others, left, over the limit,
    // Part B account, its available balance (null when Part B does not know it), used by the
    // others on it, over the balance].
    // The loss of a period (negative line 175) not yet in Part B, recorded there: an M410 of
    // indicator PF (IRPJ) or BC (CSLL) dated the period's end, on the account given (created,
    // with a zero opening, when the register has none of that code). Answers [account, amount].
    QVariantList RegistraPrejuizo(const QString& company, double year, const QString& period, const QString& tax,
                                  const QString& account);
    QVariantList getLimiteCompensacao(const QString& company, double start, double end, const QString& tax,
                                      double nrSeqLalurA, double date, const QString& code, double amount,
                                      const QString& partBAccount);

    // The desks' reads: the host's lookups and its Fiscal menu reach the register only here.
    // The companies (layouts::empresas()) of code, or every one when all is "T"; only those
    // the user is granted.
    classlib::TDataPacket getEmpresas(const QString& code, const QString& all, const UserAccess& user);
    // The company's analytic accounts (layouts::contCtbl()) of code, or every one when all is "T".
    classlib::TDataPacket getContasContabeis(const QString& company, const QString& code, const QString& all);
    // Block M of the company's year: [the file's text (its ISO-8859-1 bytes as characters), the
    // check's findings (layouts::findings())]. taxes "IC", "I" or "C"; periods "A" (annual) or
    // "T" (quarterly); natures as AccountNatures::toText().
    QVariantList getBlocoM(const QString& company, double year, const QString& taxes, const QString& periods,
                           const QString& natures);

private:
    double draw(const QString& sequence, const QString& table);
    classlib::TDataPacket select(const classlib::TFieldDefs& fields, const QString& sql, const QVariantList& binds);

    Database& m_db;
    std::unique_ptr<EcdUpload> m_ownUpload;
    EcdUpload* m_upload; // the calling session's, or m_ownUpload
};

} // namespace server
