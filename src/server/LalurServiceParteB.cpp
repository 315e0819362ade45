// The remote methods of Part B's own register (LalurService.h).
#include "LalurService.h"

#include "Database.h"
#include "Exceptions.h"
#include "Layouts.h"
#include "PartBControl.h"
#include "PartBLedger.h"
#include "RpcError.h"
#include "Values.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <cmath>
#include <stdexcept>

namespace server {

using classlib::TDataPacket;
using classlib::TRow;

namespace {

// Leaves the calling method before its t.commit(), which the messages ending in "Nada foi gravado"
// depend on.
[[noreturn]] void refuse(const QString& text)
{
    throw rpc::RpcError(rpc::ServerRefusal, text);
}

// "do IRPJ" / "da CSLL", as the messages name the tax.
QString ofTax(const QString& tax)
{
    return tax == QLatin1String("C") ? QStringLiteral("da CSLL") : QStringLiteral("do IRPJ");
}

// The match is exact: a lower-case letter or a surrounding space is refused, as the value goes
// into the queries as it stands.
void checkTax(const QString& tax)
{
    if (tax != QLatin1String("I") && tax != QLatin1String("C")) {
        refuse(QStringLiteral("O tributo deve ser I (IRPJ) ou C (CSLL)."));
    }
}

int checkYear(double year)
{
    // Infinity and NaN are ruled out before the other tests. The upper bound of 9998 keeps the
    // following year, which CopiaSaldosParteB writes to, within four digits.
    if (!std::isfinite(year) || year != std::floor(year) || year < 1900 || year > 9998) {
        refuse(QStringLiteral("Ano inválido: %1.").arg(values::numberText(year)));
    }
    return int(year);
}

// Checks text against the room it is given. An empty text passes, so callers that require one test
// for that themselves; size counts UTF-16 units, as QString does.
void checkText(const QString& text, int size, const QString& what)
{
    if (!values::isStorable(text)) {
        refuse(QStringLiteral("%1 contém um caractere que não pode ser gravado. Nada foi gravado.").arg(what));
    }
    if (text.size() > size) {
        refuse(QStringLiteral("%1 passa de %2 caracteres. Nada foi gravado.").arg(what).arg(size));
    }
}

// Rounded to the cent once, as every sum after it counts cents.
double checkMoney(double value, const QString& what)
{
    // The limit is tested on the value as received, before it is converted to cents. The sign is
    // not judged here: setContaParteB refuses negative results, setLancParteB also refuses zero.
    if (!values::isAmount(value)) {
        refuse(QStringLiteral("%1 passa do limite: são aceitos valores abaixo de %2. Nada foi gravado.")
                   .arg(what, values::maxAmountText()));
    }
    return double(ecf::money::fromStored(value).value_or(0)) / 100.0;
}

QVariant moneyOf(ecf::Cents c)
{
    return double(c) / 100.0;
}

// An invalid date becomes a null field instead of a day number, so an account without a limit date
// shows none.
QVariant dateOf(const QDate& d)
{
    return d.isValid() ? QVariant(values::daysOf(d)) : QVariant();
}

// Wraps the letter in a QString, since a QChar put in a QVariant would be a character type and not
// a string.
QString sideText(QChar c)
{
    return QString(c);
}

// Reads the Part B data of one company, year and tax. A read failure is passed on as a
// classlib::Exception with the reader's text, not as the RpcError that refuse throws for bad
// arguments.
ecf::PartBLedger ledgerOf(Database& db, const QString& company, int year, const QString& tax)
{
    try {
        return ecf::PartBLedgerReader::read(db.handle(), company, year, tax);
    } catch (const std::runtime_error& e) {
        throw classlib::Exception(QString::fromStdString(e.what()));
    }
}

} // namespace

// Returns three packets in a fixed order: accounts with their balances for the year, Part B
// entries, and Part A movements. A company code that cannot be stored gives three empty packets
// instead of a refusal.
QVariantList LalurService::GetParteB(const QString& company, double year, const QString& tax)
{
    Transaction t(m_db, false);
    checkTax(tax);
    const int y = checkYear(year);
    QVector<TRow> accounts;
    QVector<TRow> entries;
    QVector<TRow> partA;
    if (values::isStorable(company)) {
        const ecf::PartBLedger ledger = ledgerOf(m_db, company, y, tax);
        const auto control = ecf::PartBControl::compute(ledger, ecf::periodsOf(y, ecf::PeriodKind::Annual));
        // The rows follow the computed balances and not the list of registered accounts, so an
        // account with a balance but no registration still appears: its descriptive fields are
        // null and its last column is N. Each balance goes out as a magnitude plus its side
        // letter.
        for (const ecf::PartBBalance& b : control) {
            const ecf::PartBAccount* a = ledger.account(b.account, b.tax);
            accounts.append({b.account, b.tax, a ? QVariant(a->description) : QVariant(),
                             a ? dateOf(a->created) : QVariant(), a ? QVariant(a->standardCode) : QVariant(),
                             a ? dateOf(a->limit) : QVariant(), a ? QVariant(a->cnpj) : QVariant(),
                             moneyOf(b.absolute(b.opening)), sideText(b.sideOf(b.opening)),
                             moneyOf(b.absolute(b.partA)), sideText(b.sideOf(b.partA)), moneyOf(b.absolute(b.partB)),
                             sideText(b.sideOf(b.partB)), moneyOf(b.absolute(b.closing())),
                             sideText(b.sideOf(b.closing())), a ? QStringLiteral("S") : QStringLiteral("N")});
        }
        for (const ecf::PartBEntry& e : ledger.entries) {
            // Restricts the list to the year asked for; the balances above were computed from the
            // whole ledger before this filter.
            if (e.date.year() != y) {
                continue;
            }
            entries.append({e.nrSeqLancParteB, company, values::daysOf(e.date), e.account, e.tax, moneyOf(e.amount),
                            e.indicator, e.counterpart.isEmpty() ? QVariant() : QVariant(e.counterpart), e.history,
                            e.deferred ? QStringLiteral("S") : QStringLiteral("N")});
        }
        for (const ecf::PartBPartAMovement& m : ledger.partA) {
            if (m.date.year() != y) {
                continue;
            }
            // The sign is split into a magnitude and a letter: -25000 cents goes out as 250.00
            // with C, while zero and positive amounts get D.
            const ecf::Cents abs = m.signedAmount < 0 ? -m.signedAmount : m.signedAmount;
            partA.append({m.nrSeqLalurA, m.account, m.tax, values::daysOf(m.date), m.code, m.kind, m.history,
                          moneyOf(abs), m.signedAmount < 0 ? QStringLiteral("C") : QStringLiteral("D")});
        }
    }
    t.commit();
    return {QVariant::fromValue(TDataPacket(layouts::contasParteB(), accounts)),
            QVariant::fromValue(TDataPacket(layouts::lancParteB(), entries)),
            QVariant::fromValue(TDataPacket(layouts::movParteA(), partA))};
}

// Gives the balances alone, period by period, without the descriptive data GetParteB adds. The
// period argument is checked even when the company code cannot be stored, in which case the packet
// is empty.
TDataPacket LalurService::getControleParteB(const QString& company, double year, const QString& tax,
                                            const QString& periods)
{
    Transaction t(m_db, false);
    checkTax(tax);
    const int y = checkYear(year);
    if (periods != QLatin1String("A") && periods != QLatin1String("T")) {
        refuse(QStringLiteral("Os períodos devem ser A (anual) ou T (trimestral)."));
    }
    QVector<TRow> rows;
    if (values::isStorable(company)) {
        const ecf::PartBLedger ledger = ledgerOf(m_db, company, y, tax);
        const auto kind = periods == QLatin1String("T") ? ecf::PeriodKind::Quarterly : ecf::PeriodKind::Annual;
        // The period id leads each row, as with T the same account can appear under several
        // quarters.
        for (const ecf::PartBBalance& b : ecf::PartBControl::compute(ledger, ecf::periodsOf(y, kind))) {
            rows.append({b.period, b.account, b.tax, moneyOf(b.absolute(b.opening)), sideText(b.sideOf(b.opening)),
                         moneyOf(b.absolute(b.partA)), sideText(b.sideOf(b.partA)), moneyOf(b.absolute(b.partB)),
                         sideText(b.sideOf(b.partB)), moneyOf(b.absolute(b.closing())),
                         sideText(b.sideOf(b.closing()))});
        }
    }
    t.commit();
    return TDataPacket(layouts::controleParteB(), rows);
}

// Creates the account or updates it, and sets its opening balance for one year. Company, code and
// tax form the key, so calling it with another code makes another account and does not rename the
// first.
bool LalurService::setContaParteB(const QString& company, const QString& tax, const QString& account,
                                  const QString& description, double created, const QString& standardCode,
                                  std::optional<double> limit, const QString& cnpj, double year, double opening,
                                  const QString& side)
{
    Transaction t(m_db, true);
    checkTax(tax);
    const int y = checkYear(year);
    const QString code = account.trimmed();
    if (code.isEmpty()) {
        refuse(QStringLiteral("Informe a conta da Parte B."));
    }
    checkText(code, 60, QStringLiteral("A conta"));
    checkText(company, 2, QStringLiteral("A empresa"));
    if (!m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM EMPRESA WHERE CDEMPRESA = ?"), {company}).toInt()) {
        refuse(QStringLiteral("Empresa %1 não cadastrada.").arg(company));
    }
    // The code must also be an account of the chart, of type A. RegistraPrejuizo inserts its loss
    // accounts directly because this test would refuse them.
    if (!m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM CONTCTBL WHERE CDEMPRESA = ? AND CDCONTCTBL = ? AND "
                                    "IDTIPOCONT = 'A'"),
                     {company, code})
             .toInt()) {
        refuse(QStringLiteral("Conta Contábil não cadastrada: %1.").arg(code));
    }
    const QString text = description.trimmed();
    if (text.isEmpty()) {
        refuse(QStringLiteral("Informe a descrição da conta da Parte B."));
    }
    checkText(text, 200, QStringLiteral("A descrição"));
    checkText(standardCode.trimmed(), 6, QStringLiteral("O código padrão"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]{14}$"));
    // The CNPJ is optional, so blank text skips the pattern; anything else must be exactly 14
    // digits after trimming.
    if (!cnpj.trimmed().isEmpty() && !digits.match(cnpj.trimmed()).hasMatch()) {
        refuse(QStringLiteral("O CNPJ deve ter 14 dígitos, sem pontos nem barras."));
    }
    if (limit && *limit < created) {
        refuse(QStringLiteral("A data limite não pode ser anterior à data de criação da conta."));
    }
    const double amount = checkMoney(opening, QStringLiteral("O saldo inicial"));
    // Tested after rounding, so -0.004 counts as zero and passes. The side is carried by the D or
    // C indicator, never by the sign of the stored amount.
    if (amount < 0) {
        refuse(QStringLiteral("O saldo inicial não pode ser negativo: informe o valor e o indicador D ou C."));
    }
    if (side != QLatin1String("D") && side != QLatin1String("C")) {
        refuse(QStringLiteral("O indicador do saldo inicial deve ser D ou C."));
    }
    // Locked before the existence test below, which chooses between update and insert; without the
    // lock, two calls for a new account could both find it missing.
    m_db.lockForWriting(QStringLiteral("CONTAPARTEB"));
    const QVariantList key{company, code, tax};
    // The floor drops any time of day, so 45000.75 is stored as day 45000. The optional fields go
    // in as null when blank, not as empty text.
    const QVariant limitValue = limit ? QVariant(std::floor(*limit)) : QVariant();
    const QVariant standard = standardCode.trimmed().isEmpty() ? QVariant() : QVariant(standardCode.trimmed());
    const QVariant cnpjValue = cnpj.trimmed().isEmpty() ? QVariant() : QVariant(cnpj.trimmed());
    if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM CONTAPARTEB WHERE CDEMPRESA = ? AND CDCONTCTBLB = ? "
                                   "AND IDTRIBUTO = ?"),
                    key)
            .toInt()) {
        m_db.run(QStringLiteral("UPDATE CONTAPARTEB SET DSCONTA = ?, DTCRIACAO = ?, CDPADRAORFB = ?, DTLIMITE = ?, "
                                "NRCNPJ = ? WHERE CDEMPRESA = ? AND CDCONTCTBLB = ? AND IDTRIBUTO = ?"),
                 {text, std::floor(created), standard, limitValue, cnpjValue, company, code, tax});
    } else {
        m_db.run(QStringLiteral("INSERT INTO CONTAPARTEB (CDEMPRESA, CDCONTCTBLB, IDTRIBUTO, DSCONTA, DTCRIACAO, "
                                "CDPADRAORFB, DTLIMITE, NRCNPJ) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                 {company, code, tax, text, std::floor(created), standard, limitValue, cnpjValue});
    }
    // Replaces the opening of this year only; the openings of the account's other years stay as
    // they are.
    m_db.run(QStringLiteral("DELETE FROM SALDOINIPARTEB WHERE CDEMPRESA = ? AND CDCONTCTBLB = ? AND IDTRIBUTO = ? "
                            "AND NRANO = ?"),
             {company, code, tax, y});
    m_db.run(QStringLiteral("INSERT INTO SALDOINIPARTEB (CDEMPRESA, CDCONTCTBLB, IDTRIBUTO, NRANO, VRSALDOINI, "
                            "IDDCSALDOINI) VALUES (?, ?, ?, ?, ?, ?)"),
             {company, code, tax, y, amount, side});
    t.commit();
    return true;
}

bool LalurService::ExcluiContaParteB(const QString& company, const QString& tax, const QString& account)
{
    Transaction t(m_db, true);
    checkTax(tax);
    const QString code = account.trimmed();
    // A key that cannot be stored cannot belong to a stored account, so there is nothing to delete
    // and the call succeeds, as it does for an account that does not exist.
    if (!values::isStorable(company) || !values::isStorable(code)) {
        t.commit();
        return true;
    }
    m_db.lockForWriting(QStringLiteral("CONTAPARTEB"));
    // Counts entries that use the account on either side, as their own account or as the
    // counterpart. The lock above is the one setLancParteB takes, so no entry can be added through
    // it between this count and the deletes.
    const int used = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM LANCPARTEB WHERE CDEMPRESA = ? AND IDTRIBUTO = ? "
                                                "AND (CDCONTCTBLB = ? OR CDCONTCTBLBCTP = ?)"),
                                 {company, tax, code, code})
                         .toInt();
    if (used > 0) {
        refuse(QStringLiteral("A conta %1 tem %2 lançamento(s) na Parte B %3: exclua-os antes de excluir a conta. "
                              "Nada foi gravado.")
                   .arg(code)
                   .arg(used)
                   .arg(ofTax(tax)));
    }
    const QVariantList key{company, code, tax};
    // Has no year in its condition, so the openings of all years go with the account; left behind,
    // they would belong to no registered account.
    m_db.run(QStringLiteral("DELETE FROM SALDOINIPARTEB WHERE CDEMPRESA = ? AND CDCONTCTBLB = ? AND IDTRIBUTO = ?"),
             key);
    m_db.run(QStringLiteral("DELETE FROM CONTAPARTEB WHERE CDEMPRESA = ? AND CDCONTCTBLB = ? AND IDTRIBUTO = ?"), key);
    t.commit();
    return true;
}

// Writes one Part B entry and returns its number. An nrSeq of 0 asks for a new entry, and any
// other value updates that entry. RegistraPrejuizo calls it inside its own transaction, after
// creating the account that is required here.
double LalurService::setLancParteB(const QString& company, double nrSeq, double date, const QString& tax,
                                   const QString& account, double amount, const QString& indicator,
                                   const QString& counterpart, const QString& history, const QString& realisation)
{
    Transaction t(m_db, true);
    checkTax(tax);
    checkText(company, 2, QStringLiteral("A empresa"));
    const QString code = account.trimmed();
    const QString other = counterpart.trimmed();
    checkText(code, 60, QStringLiteral("A conta"));
    checkText(other, 60, QStringLiteral("A conta de contrapartida"));
    // Held from before the account tests until the write, so that ExcluiContaParteB, which takes
    // the same lock, cannot remove an account between the two.
    m_db.lockForWriting(QStringLiteral("CONTAPARTEB"));
    const auto registered = [&](const QString& c) {
        return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM CONTAPARTEB WHERE CDEMPRESA = ? AND CDCONTCTBLB = ? "
                                          "AND IDTRIBUTO = ?"),
                           {company, c, tax})
                   .toInt()
               > 0;
    };
    if (code.isEmpty()) {
        refuse(QStringLiteral("Informe a conta da Parte B."));
    }
    if (!registered(code)) {
        refuse(QStringLiteral("A conta %1 não está cadastrada na Parte B %2.").arg(code, ofTax(tax)));
    }
    if (!other.isEmpty() && other == code) {
        refuse(QStringLiteral("A conta de contrapartida deve ser outra que a do lançamento."));
    }
    if (!other.isEmpty() && !registered(other)) {
        refuse(QStringLiteral("A conta de contrapartida %1 não está cadastrada na Parte B %2.").arg(other, ofTax(tax)));
    }
    const double value = checkMoney(amount, QStringLiteral("O valor"));
    // Compared after rounding to the cent, so 0.004 is refused as zero. Direction is given by the
    // indicator, which is why negative amounts are not taken.
    if (value <= 0) {
        refuse(QStringLiteral("O valor do lançamento deve ser maior que zero."));
    }
    static const QStringList indicators{QStringLiteral("CR"), QStringLiteral("DB"), QStringLiteral("PF"),
                                        QStringLiteral("BC")};
    if (!indicators.contains(indicator)) {
        refuse(QStringLiteral("O indicador deve ser CR, DB, PF ou BC."));
    }
    if ((indicator == QLatin1String("PF") && tax != QLatin1String("I"))
        || (indicator == QLatin1String("BC") && tax != QLatin1String("C"))) {
        refuse(QStringLiteral("O indicador PF (prejuízo fiscal do período) é do IRPJ; o BC (base de cálculo negativa) "
                              "é da CSLL."));
    }
    const QString text = history.trimmed();
    if (text.isEmpty()) {
        refuse(QStringLiteral("Informe o histórico do lançamento."));
    }
    checkText(text, 500, QStringLiteral("O histórico"));
    // An empty argument means N; the test that follows then sees only a definite value.
    const QString deferred = realisation.isEmpty() ? QStringLiteral("N") : realisation;
    if (deferred != QLatin1String("S") && deferred != QLatin1String("N")) {
        refuse(QStringLiteral("A realização de valores diferidos deve ser S ou N."));
    }
    const QVariant otherValue = other.isEmpty() ? QVariant() : QVariant(other);
    double number = nrSeq;
    if (nrSeq == 0) {
        // The number is drawn only after the checks have passed, and it is what the caller gets
        // back to address this entry later.
        number = draw(QStringLiteral("NRSEQLANCPARTEB"), QStringLiteral("LANCPARTEB"));
        m_db.run(QStringLiteral("INSERT INTO LANCPARTEB (NRSEQLANCPARTEB, CDEMPRESA, DTLANCAMENT, CDCONTCTBLB, "
                                "IDTRIBUTO, VRLANCAMENT, IDINDICADOR, CDCONTCTBLBCTP, DSHISTORICO, IDREALIZACAO) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {number, company, std::floor(date), code, tax, value, indicator, otherValue, text, deferred});
    } else {
        // This count ties the entry to the company. The update below finds the row by number alone
        // and leaves its company unchanged, so without this test a call could alter an entry of
        // another company.
        if (!m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM LANCPARTEB WHERE NRSEQLANCPARTEB = ? AND CDEMPRESA = ?"),
                         {nrSeq, company})
                 .toInt()) {
            refuse(QStringLiteral("O lançamento %1 da Parte B não existe na empresa %2 (foi excluído por outro "
                                  "usuário?). Nada foi gravado.")
                       .arg(values::numberText(nrSeq), company));
        }
        m_db.run(
            QStringLiteral("UPDATE LANCPARTEB SET DTLANCAMENT = ?, CDCONTCTBLB = ?, IDTRIBUTO = ?, VRLANCAMENT = ?, "
                           "IDINDICADOR = ?, CDCONTCTBLBCTP = ?, DSHISTORICO = ?, IDREALIZACAO = ? "
                           "WHERE NRSEQLANCPARTEB = ?"),
            {std::floor(date), code, tax, value, indicator, otherValue, text, deferred, nrSeq});
    }
    t.commit();
    return number;
}

// The company is part of the condition, so a number belonging to another company deletes nothing.
// The result is true whether or not a row was found.
bool LalurService::ExcluiLancParteB(const QString& company, double nrSeq)
{
    Transaction t(m_db, true);
    if (values::isStorable(company)) {
        // Uses the lock shared by the methods that write the register, so a delete does not run in
        // the middle of CopiaSaldosParteB reading and carrying balances.
        m_db.lockForWriting(QStringLiteral("CONTAPARTEB"));
        m_db.run(QStringLiteral("DELETE FROM LANCPARTEB WHERE NRSEQLANCPARTEB = ? AND CDEMPRESA = ?"),
                 {nrSeq, company});
    }
    t.commit();
    return true;
}

// Carries the closing balances of a year into the openings of the next. The result is the number
// of openings written, or a negative count when openings already exist and overwrite is not S:
// with 12 present it returns -12 and changes nothing, so the caller can decide whether to call
// again with S.
double LalurService::CopiaSaldosParteB(const QString& company, double year, const QString& tax,
                                       const QString& overwrite)
{
    Transaction t(m_db, true);
    checkTax(tax);
    const int y = checkYear(year);
    if (!values::isStorable(company)) {
        t.commit();
        return 0;
    }
    m_db.lockForWriting(QStringLiteral("CONTAPARTEB"));
    // Read after the lock is taken, so the closings computed from it include what earlier holders
    // of the lock wrote.
    const ecf::PartBLedger ledger = ledgerOf(m_db, company, y, tax);
    const QVariantList next{company, tax, y + 1};
    const int typed = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM SALDOINIPARTEB WHERE CDEMPRESA = ? AND "
                                                 "IDTRIBUTO = ? AND NRANO = ?"),
                                  next)
                          .toInt();
    if (typed > 0 && overwrite != QLatin1String("S")) {
        t.commit();
        return -typed;
    }
    // Clears the next year's openings for the whole company and tax, including those of accounts
    // for which no balance is computed below; the inserts would otherwise stand beside the old
    // rows.
    m_db.run(QStringLiteral("DELETE FROM SALDOINIPARTEB WHERE CDEMPRESA = ? AND IDTRIBUTO = ? AND NRANO = ?"), next);
    int written = 0;
    for (const ecf::PartBBalance& b : ecf::PartBControl::compute(ledger, ecf::periodsOf(y, ecf::PeriodKind::Annual))) {
        if (!ledger.account(b.account, b.tax)) {
            continue; // an account without Part B data has nowhere to keep an opening
        }
        // A closing is stored as magnitude and side, the form setContaParteB writes: a 2023
        // closing of 500.00 on side D becomes the 2024 opening of 500.00 D. Zero closings are
        // written as well and count in the result.
        m_db.run(QStringLiteral("INSERT INTO SALDOINIPARTEB (CDEMPRESA, CDCONTCTBLB, IDTRIBUTO, NRANO, VRSALDOINI, "
                                "IDDCSALDOINI) VALUES (?, ?, ?, ?, ?, ?)"),
                 {company, b.account, b.tax, y + 1, moneyOf(b.absolute(b.closing())), sideText(b.sideOf(b.closing()))});
        ++written;
    }
    t.commit();
    return written;
}

} // namespace server
