/*
 * Serves the remote calls that store a company's accounting profit by year, period and tax,
 * compute the real-profit demonstration, record a period's loss in Part B and tell how much loss
 * can still be offset. Each call opens a Transaction on m_db, checks its basic arguments before
 * reading or writing figures, and commits once its database work is done; a refusal leaves by
 * exception before that commit. RealProfit does the computing on a ProfitYear read from the
 * database, in whole cents, which become doubles again for the reply or for the Part B register.
 */
#include "Database.h"
#include "Exceptions.h"
#include "LalurService.h"
#include "PartBControl.h"
#include "PartBLedger.h"
#include "ProfitReader.h"
#include "RpcError.h"
#include "Values.h"

#include <cmath>
#include <optional>
#include <stdexcept>

namespace server {

namespace {

// Being noreturn, it lets the checks below end in a refusal without a dummy return value after it.
[[noreturn]] void refuse(const QString& text)
{
    throw rpc::RpcError(rpc::ServerRefusal, text);
}

// An amount of money the server takes: its cents held exactly by a double.
constexpr double kMaxAmount = 1e13;

// Turns whole cents into the unit the caller sees: 123456 becomes 1234.56.
QVariant money(lucro::Cents c)
{
    return double(c) / 100.0;
}

void checkTax(const QString& tax)
{
    if (tax != QLatin1String("I") && tax != QLatin1String("C")) {
        refuse(QStringLiteral("Tributo inválido: informe \"I\" (IRPJ) ou \"C\" (CSLL)."));
    }
}

int checkYear(double year)
{
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too; 2023.5 fails the floor test. Only then is the cast to int exact.
    if (!(year >= 1 && year <= 9999) || std::floor(year) != year) {
        refuse(QStringLiteral("Ano inválido: %1.").arg(values::numberText(year)));
    }
    return int(year);
}

lucro::ProfitPeriod checkPeriod(int year, const QString& id)
{
    const auto p = lucro::ProfitPeriod::of(year, id);
    if (!p) {
        refuse(
            QStringLiteral("Período de apuração inválido: %1 (A00 para o ano, T01 a T04 para os trimestres).").arg(id));
    }
    return *p;
}

void checkCompany(Database& db, const QString& company)
{
    // The storable test comes first and short-circuits, so text that cannot be stored never
    // reaches the query and gets the same answer as an unknown company.
    if (!values::isStorable(company)
        || db.scalar(QStringLiteral("SELECT COUNT(*) FROM EMPRESA WHERE CDEMPRESA = ?"), {company}).toInt() == 0) {
        refuse(QStringLiteral("Empresa %1 não cadastrada.").arg(company));
    }
}

lucro::ProfitYear readYear(Database& db, const QString& company, int year)
{
    // Only a ProfitReadError becomes a refusal carrying the reader's own message; other exceptions
    // pass through to the caller unchanged.
    try {
        return lucro::ProfitReader::read(db.handle(), company, year);
    } catch (const lucro::ProfitReadError& e) {
        refuse(e.message());
    }
}

} // namespace

bool LalurService::setLucroContabil(const QString& company, double year, const QString& period, const QString& tax,
                                    double value)
{
    Transaction t(m_db, true);
    checkCompany(m_db, company);
    const int y = checkYear(year);
    checkPeriod(y, period);
    checkTax(tax);
    // A negative value is accepted, since the limit applies to the magnitude. The finite test is
    // needed because NaN would slip past the comparison with the limit.
    if (!std::isfinite(value) || std::fabs(value) >= kMaxAmount) {
        refuse(QStringLiteral("Lucro contábil inválido: são aceitos valores abaixo de 10.000.000.000.000,00 em "
                              "módulo."));
    }
    // Delete followed by insert replaces the row of this company, year, period and tax, whether or
    // not one existed. Both run before the commit, so they must stay in one transaction.
    m_db.run(QStringLiteral("DELETE FROM LUCROCONTABIL WHERE CDEMPRESA = ? AND NRANO = ? AND IDPERIODO = ? "
                            "AND IDTRIBUTO = ?"),
             {company, y, period, tax});
    m_db.run(QStringLiteral("INSERT INTO LUCROCONTABIL (CDEMPRESA, NRANO, IDPERIODO, IDTRIBUTO, VRLUCRO) "
                            "VALUES (?, ?, ?, ?, ?)"),
             {company, y, period, tax, std::round(value * 100.0) / 100.0});
    t.commit();
    return true;
}

// Deleting a profit that was never stored also returns true; only an invalid argument is refused.
bool LalurService::ExcluiLucroContabil(const QString& company, double year, const QString& period, const QString& tax)
{
    Transaction t(m_db, true);
    checkCompany(m_db, company);
    const int y = checkYear(year);
    checkPeriod(y, period);
    checkTax(tax);
    m_db.run(QStringLiteral("DELETE FROM LUCROCONTABIL WHERE CDEMPRESA = ? AND NRANO = ? AND IDPERIODO = ? "
                            "AND IDTRIBUTO = ?"),
             {company, y, period, tax});
    t.commit();
    return true;
}

QVariant LalurService::getDemonstracao(const QString& company, double year, const QString& period, const QString& tax)
{
    Transaction t(m_db, false);
    checkCompany(m_db, company);
    const int y = checkYear(year);
    const lucro::ProfitPeriod p = checkPeriod(y, period);
    checkTax(tax);
    const lucro::Demonstration d = lucro::RealProfit::compute(readYear(m_db, company, y), p, tax);
    t.commit();
    return d.toVariant();
}

QVariantList LalurService::RegistraPrejuizo(const QString& company, double year, const QString& period,
                                            const QString& tax, const QString& account)
{
    Transaction t(m_db, true);
    checkCompany(m_db, company);
    const int y = checkYear(year);
    const lucro::ProfitPeriod p = checkPeriod(y, period);
    checkTax(tax);
    const lucro::ProfitYear data = readYear(m_db, company, y);
    const lucro::Demonstration d = lucro::RealProfit::compute(data, p, tax);
    const bool csll = tax == QLatin1String("C");
    const QString what = csll ? QStringLiteral("base de cálculo negativa") : QStringLiteral("prejuízo fiscal");
    // Only the part of the loss not yet in Part B is recorded, so repeating the call does not
    // record it twice: a loss of 1,000.00 with 400.00 recorded leaves 60000 cents, or 600.00.
    const lucro::Cents left = d.loss() - d.lossRecorded;
    if (left <= 0) {
        refuse(d.loss() == 0 ? QStringLiteral("O período %1 não tem %2.").arg(period, what)
                             : QStringLiteral("A %1 do período %2 já está registrada na Parte B.").arg(what, period));
    }
    const QString code =
        account.trimmed().isEmpty()
            ? QStringLiteral("%1%2%3").arg(csll ? QStringLiteral("BC") : QStringLiteral("PF")).arg(y).arg(period)
            : account.trimmed();
    if (!values::isStorable(code) || code.size() > 60) {
        refuse(QStringLiteral("Conta da Parte B inválida: %1.").arg(code));
    }
    const double end = values::daysOf(p.to);
    const QString text = csll ? QStringLiteral("Base de cálculo negativa") : QStringLiteral("Prejuízo fiscal");
    // Locked before the count, so that the test for the account and the inserts depending on it
    // happen under the same lock. The account must exist before setLancParteB is called, which
    // refuses an unregistered one.
    m_db.lockForWriting(QStringLiteral("CONTAPARTEB"));
    if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM CONTAPARTEB WHERE CDEMPRESA = ? AND CDCONTCTBLB = ? "
                                   "AND IDTRIBUTO = ?"),
                    {company, code, tax})
            .toInt()
        == 0) {
        // The loss account of the period (M010): created at the period's end, opening zero. Not
        // through setContaParteB: the loss account need not be an account of the chart.
        m_db.run(QStringLiteral("INSERT INTO CONTAPARTEB (CDEMPRESA, CDCONTCTBLB, IDTRIBUTO, DSCONTA, DTCRIACAO) "
                                "VALUES (?, ?, ?, ?, ?)"),
                 {company, code, tax, QStringLiteral("%1 de %2/%3").arg(text, period).arg(y), end});
        m_db.run(QStringLiteral("INSERT INTO SALDOINIPARTEB (CDEMPRESA, CDCONTCTBLB, IDTRIBUTO, NRANO, VRSALDOINI, "
                                "IDDCSALDOINI) VALUES (?, ?, ?, ?, 0, 'D')"),
                 {company, code, tax, y});
    }
    // The movement as the Part B register writes its own (M410), in this call's transaction.
    setLancParteB(
        company, 0, end, tax, code, double(left) / 100.0, csll ? QStringLiteral("BC") : QStringLiteral("PF"), QString(),
        QStringLiteral("%1 do período %2/%3 (linha 175 da demonstração do lucro real)").arg(text, period).arg(y),
        QStringLiteral("N"));
    t.commit();
    return {code, money(left)};
}

QVariantList LalurService::getLimiteCompensacao(const QString& company, double start, double end, const QString& tax,
                                                double nrSeqLalurA, double date, const QString& code, double amount,
                                                const QString& partBAccount)
{
    Transaction t(m_db, false);
    checkCompany(m_db, company);
    checkTax(tax);
    const QDate day = values::dateOfDays(date);
    // The period is the one the screen loaded when it is the year or a quarter; else the year.
    auto p = lucro::ProfitPeriod::ofRange(values::dateOfDays(start), values::dateOfDays(end));
    // A quarter on screen with an entry dated outside it falls back to the full year of the
    // entry's date, not to the year of the screen.
    if (!p || !p->contains(day)) {
        p = lucro::ProfitPeriod::of(day.year(), QStringLiteral("A00"));
    }
    if (!p) {
        refuse(QStringLiteral("Data do lançamento inválida."));
    }
    if (!std::isfinite(amount) || std::fabs(amount) >= kMaxAmount) {
        refuse(QStringLiteral("Valor do lançamento inválido."));
    }
    lucro::ProfitAdjustment a;
    a.nrSeqLalurA = nrSeqLalurA;
    a.tax = tax;
    a.date = day;
    a.code = code.trimmed();
    a.kind = QStringLiteral("P");
    // The sign is dropped and the amount rounded to the cent, so -150.25 is weighed as 15025
    // cents.
    a.amount = lucro::Cents(std::llround(std::fabs(amount) * 100.0));
    a.partBAccount = partBAccount.trimmed();
    const lucro::Demonstration d = lucro::RealProfit::withAdjustment(readYear(m_db, company, p->from.year()), *p, a);
    // The account's available balance as lalur-ecf check's rule counts it, so the question here
    // and the finding there meet at the same figure.
    std::optional<ecf::PartBAvailability> partB;
    if (!a.partBAccount.isEmpty()) {
        ecf::PartBLedger ledger;
        try {
            ledger = ecf::PartBLedgerReader::read(m_db.handle(), company, p->from.year(), tax);
        } catch (const std::runtime_error& e) {
            throw classlib::Exception(QString::fromStdString(e.what()));
        }
        const ecf::Period period{p->id, p->from, p->to};
        const auto kind = p->id.startsWith(QLatin1Char('T')) ? ecf::PeriodKind::Quarterly : ecf::PeriodKind::Annual;
        for (const ecf::PartBBalance& b : ecf::PartBControl::compute(ledger, ecf::periodsOf(p->from.year(), kind))) {
            // Only a balance of nature D in the chosen period counts; when none matches, partB
            // stays empty and the reply carries nulls for it.
            if (b.period == p->id && b.account == a.partBAccount && b.tax == tax && b.nature == QLatin1Char('D')) {
                partB = ecf::PartBControl::availability(ledger, b, period, nrSeqLalurA);
            }
        }
    }
    t.commit();

    const bool limited = a.code != QLatin1String("174"); // rural losses are offset without the cap
    // The demonstration was computed with this entry included, so its amount is taken out to leave
    // what the other entries offset. With a limit of 3,000.00, 3,500.00 compensated and an entry
    // of 1,000.00, others is 2,500.00 and left is 500.00.
    const lucro::Cents others = limited ? d.compensated - a.amount : d.compensated;
    const lucro::Cents left = d.limit > others ? d.limit - others : 0;
    QVariantList out{p->id, money(d.adjusted), money(d.limit), money(others), money(left), limited && d.excess > 0};
    if (partB) {
        const lucro::Cents available = partB->available();
        out << a.partBAccount << money(available) << money(partB->used) << (partB->used + a.amount > available);
    } else {
        // Keeps the reply at ten items in both branches, so the caller can read it by position.
        out << a.partBAccount << QVariant() << QVariant() << false;
    }
    return out;
}

} // namespace server
