/*
 * Loads an accounting file into the database inside one transaction. run() hands a Loader to the
 * PipelinedReader, which calls it back with each kind of record; the header and the chart are
 * written at once, while ledger, balance and result rows go through three batches. finish() has to
 * flush those batches before changedLinks() compares the new ledger with the postings linked in
 * LANCCONTLALUR. Differences either stop the import with ChangedLinksError or are flagged in
 * VINCULOALTERADO, and the ESCRITURACAO row and the commit come last.
 */
#include "EcdImport.h"

#include "BatchInsert.h"
#include "Database.h"
#include "EcdError.h"
#include "EcdReader.h"
#include "PipelinedReader.h"
#include "Values.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <QSqlQuery>

namespace server {

namespace {

using ecd::EcdError;

double money(ecd::Cents c)
{
    // The conversion to double comes before the division, so the cents survive: 123456 becomes
    // 1234.56.
    return double(c) / 100.0;
}

QString shownMoney(double v)
{
    // For messages only: 1234.5 reads 1.234,50, with the Brazilian separators whatever the locale
    // of the server.
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', 2);
}

QString shownDate(double days)
{
    return values::dateOfDays(days).toString(QStringLiteral("dd/MM/yyyy"));
}

// The sink that turns records into rows. begin() has to come before the other records, because it
// deletes the period they are about to fill and sets start and end. Limits are checked before the
// row concerned is written or queued, and a breach raises EcdError with the line of the file.
class Loader : public ecd::EcdSink {
public:
    // The column lists fix the order of the values in the add() calls of balance(),
    // resultBalance() and entry(); a column moved here has to move there and in the
    // describeRefusal positions below.
    Loader(Database& db, const EcdImport::Options& options)
        : m_db(db), m_options(options),
          m_ledger(db, QStringLiteral("LANCCONTABIL"),
                   {QStringLiteral("CDEMPRESA"), QStringLiteral("NRLANCCONT"), QStringLiteral("NRSEQLANC"),
                    QStringLiteral("DTLANCCONT"), QStringLiteral("CDCONTCTBL"), QStringLiteral("DSHISTLANC"),
                    QStringLiteral("VRLANCAMENT"), QStringLiteral("ID"), QStringLiteral("CDCCUSTO")}),
          m_balances(db, QStringLiteral("SALDOCONTCTBL"),
                     {QStringLiteral("CDEMPRESA"), QStringLiteral("DTINICIO"), QStringLiteral("DTFIM"),
                      QStringLiteral("CDCONTCTBL"), QStringLiteral("CDCCUSTO"), QStringLiteral("VRSALDOINI"),
                      QStringLiteral("IDDCINI"), QStringLiteral("VRDEBITO"), QStringLiteral("VRCREDITO"),
                      QStringLiteral("VRSALDOFIM"), QStringLiteral("IDDCFIM")}),
          m_results(db, QStringLiteral("SALDORESULTADO"),
                    {QStringLiteral("CDEMPRESA"), QStringLiteral("DTRESULTADO"), QStringLiteral("CDCONTCTBL"),
                     QStringLiteral("CDCCUSTO"), QStringLiteral("VRSALDO"), QStringLiteral("IDDC")})
    {
        // Position 1 is NRLANCCONT in the column list of m_ledger.
        m_ledger.describeRefusal = [](const QVariantList& r) {
            return QStringLiteral("o lançamento %1 está repetido no arquivo (mesmo número e data).")
                .arg(r.at(1).toString());
        };
        // Position 3 is CDCONTCTBL in the column list of m_balances.
        m_balances.describeRefusal = [](const QVariantList& r) {
            return QStringLiteral("o saldo da conta %1 está repetido no mesmo período (I155).").arg(r.at(3).toString());
        };
        // Position 2 is CDCONTCTBL here, one less than in m_balances, because a result balance has
        // one date instead of two.
        m_results.describeRefusal = [](const QVariantList& r) {
            return QStringLiteral("o saldo de resultado da conta %1 está repetido na mesma data (I355).")
                .arg(r.at(2).toString());
        };
    }

    EcdImportResult result;
    // Day numbers of the file's first and last day, set by begin(); run() uses them for the link
    // check and the ESCRITURACAO row.
    double start = 0;
    double end = 0;

    // Refuses a file of another CNPJ or with too long a name before it touches any row, then
    // stores the company and empties the period.
    void begin(const ecd::Header& h) override
    {
        result.header = h;
        start = values::daysOf(h.start);
        end = values::daysOf(h.end);
        const QString& cc = m_options.company;
        QSqlQuery& q = m_db.run(QStringLiteral("SELECT NRCNPJ FROM EMPRESA WHERE CDEMPRESA = ?"), {cc});
        // A company can exist with a blank CNPJ: it then passes the check below and receives the
        // number of the file. The text is copied out before finish(), after which the row can no
        // longer be read.
        const bool exists = q.next();
        const QString stored = exists ? q.value(0).toString().trimmed() : QString();
        q.finish();
        if (!stored.isEmpty() && stored != h.cnpj) {
            throw EcdError(1, QStringLiteral("a empresa %1 tem o CNPJ %2; o arquivo é do CNPJ %3.")
                                  .arg(cc, cnpjText(stored), cnpjText(h.cnpj)));
        }
        if (h.name.size() > 255) {
            throw EcdError(1, QStringLiteral("o nome da empresa tem mais de 255 caracteres."));
        }
        if (exists) {
            m_db.run(QStringLiteral("UPDATE EMPRESA SET NMEMPRESA = ?, NRCNPJ = ? WHERE CDEMPRESA = ?"),
                     {h.name, h.cnpj, cc});
        } else {
            m_db.run(QStringLiteral("INSERT INTO EMPRESA (CDEMPRESA, NMEMPRESA, NRCNPJ) VALUES (?, ?, ?)"),
                     {cc, h.name, h.cnpj});
        }
        // The file's period is replaced whole.
        const QVariantList period{cc, start, end};
        // The upper bound is the start of the next day, so a posting with a time of day on the
        // last day goes too: with end 45657, 45657.75 is deleted and 45658 stays.
        m_db.run(QStringLiteral("DELETE FROM LANCCONTABIL WHERE CDEMPRESA = ? AND DTLANCCONT >= ? AND DTLANCCONT < ?"),
                 {cc, start, end + 1});
        // Balances are chosen by their first day alone, so one that starts inside the period goes
        // even if it ends after it.
        m_db.run(QStringLiteral("DELETE FROM SALDOCONTCTBL WHERE CDEMPRESA = ? AND DTINICIO >= ? AND DTINICIO <= ?"),
                 period);
        m_db.run(
            QStringLiteral("DELETE FROM SALDORESULTADO WHERE CDEMPRESA = ? AND DTRESULTADO >= ? AND DTRESULTADO <= ?"),
            period);
        // This removes the row an earlier import of the period left, so that the insert at the end
        // of run() does not add a second one.
        m_db.run(QStringLiteral("DELETE FROM ESCRITURACAO WHERE CDEMPRESA = ? AND DTINICIO >= ? AND DTINICIO <= ?"),
                 period);
    }

    // Replaces one account of the chart. begin() does not clear the chart, so accounts that this
    // file does not name stay for the books of other periods.
    void account(const ecd::Account& a) override
    {
        code(a.code, a.line);
        if (!a.parent.isEmpty()) {
            code(a.parent, a.line);
        }
        if (a.name.size() > 255) {
            throw EcdError(a.line, QStringLiteral("o nome da conta %1 tem mais de 255 caracteres.").arg(a.code));
        }
        if (a.level > 999) {
            throw EcdError(a.line, QStringLiteral("o nível %1 da conta %2 passa de 999.").arg(a.level).arg(a.code));
        }
        const QString& cc = m_options.company;
        m_db.run(QStringLiteral("DELETE FROM CONTCTBL WHERE CDEMPRESA = ? AND CDCONTCTBL = ?"), {cc, a.code});
        // The referential codes go with the account, so referential() has to be called after
        // account() for the same code; in the other order its rows would be deleted here.
        m_db.run(QStringLiteral("DELETE FROM REFCONTCTBL WHERE CDEMPRESA = ? AND CDCONTCTBL = ?"), {cc, a.code});
        // An account is stored as A when analytic and S otherwise, and one without a parent gets a
        // null CDCONTSUP, not an empty text.
        m_db.run(QStringLiteral("INSERT INTO CONTCTBL (CDEMPRESA, CDCONTCTBL, NMCONTCTBL, CDNVCONTCTBL, IDTIPOCONT, "
                                "IDCONTCCUS, IDTIPOCOME, CDNATUREZA, CDCONTSUP, DTALTERACAO) "
                                "VALUES (?, ?, ?, ?, ?, 'N', 'N', ?, ?, ?)"),
                 {cc, a.code, a.name, QString::number(a.level), a.analytic ? QStringLiteral("A") : QStringLiteral("S"),
                  a.nature, a.parent.isEmpty() ? QVariant() : QVariant(a.parent), values::daysOf(a.changed)});
        ++result.accounts;
    }

    void referential(const ecd::Referential& r) override
    {
        if (r.costCentre.size() > 255 || r.referential.size() > 255) {
            throw EcdError(r.line, QStringLiteral("código com mais de 255 caracteres no registro I051."));
        }
        // A referential code given twice for the same account and cost centre is kept once.
        if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM REFCONTCTBL WHERE CDEMPRESA = ? AND CDCONTCTBL = ? AND "
                                       "CDCCUSTO = ? AND CDCONTREF = ?"),
                        {m_options.company, r.account, r.costCentre, r.referential})
                .toInt()
            == 0) {
            m_db.run(QStringLiteral("INSERT INTO REFCONTCTBL (CDEMPRESA, CDCONTCTBL, CDCCUSTO, CDCONTREF) VALUES "
                                    "(?, ?, ?, ?)"),
                     {m_options.company, r.account, r.costCentre, r.referential});
        }
        // Counts the records read, so a repeated code that was not inserted again is counted too.
        ++result.referentials;
    }

    void balance(const ecd::Balance& b) override
    {
        costCentre(b.costCentre, b.line);
        // Amounts and their side indicators go to separate columns; the sign is not folded into
        // the amount.
        m_balances.add({m_options.company, values::daysOf(b.start), values::daysOf(b.end), b.account, b.costCentre,
                        money(b.opening), QString(b.openingSide), money(b.debit), money(b.credit), money(b.closing),
                        QString(b.closingSide)},
                       b.line);
        ++result.balances;
    }

    void resultBalance(const ecd::ResultBalance& r) override
    {
        costCentre(r.costCentre, r.line);
        m_results.add(
            {m_options.company, values::daysOf(r.date), r.account, r.costCentre, money(r.amount), QString(r.side)},
            r.line);
        ++result.resultBalances;
    }

    // Queues one ledger row for each line of the entry, all with the number and date of the entry.
    void entry(const ecd::Entry& e) override
    {
        if (e.number.size() > EcdImport::kMaxEntryNumber) {
            throw EcdError(e.line, QStringLiteral("o número do lançamento %1 tem %2 caracteres; a ECF aceita até %3 "
                                                  "(NUM_LCTO do registro M312).")
                                       .arg(e.number)
                                       .arg(e.number.size())
                                       .arg(EcdImport::kMaxEntryNumber));
        }
        if (e.lines.size() > 99999) {
            throw EcdError(e.line, QStringLiteral("o lançamento %1 tem mais de 99.999 partidas.").arg(e.number));
        }
        const double date = values::daysOf(e.date);
        int seq = 0;
        for (const ecd::EntryLine& l : e.lines) {
            code(l.account, l.line);
            costCentre(l.costCentre, l.line);
            // Any side other than D is stored as CR. An empty cost centre becomes null here, while
            // balance() and resultBalance() pass the empty text on.
            m_ledger.add({m_options.company, e.number, QString::number(++seq), date, l.account, l.history,
                          money(l.amount), l.side == QLatin1Char('D') ? QStringLiteral("DB") : QStringLiteral("CR"),
                          l.costCentre.isEmpty() ? QVariant() : QVariant(l.costCentre)},
                         l.line);
        }
        ++result.entries;
        result.entryLines += e.lines.size();
    }

    void progress(qint64 bytes) override
    {
        // Calling an empty std::function throws, so an import without a progress callback has to
        // skip the call.
        if (m_options.progress) {
            m_options.progress(bytes);
        }
    }

    // Sends the rows still waiting in the batches. Without it the last postings would be missing
    // from the ledger and changedLinks() would report links to them as gone.
    void finish()
    {
        m_ledger.flush();
        m_balances.flush();
        m_results.flush();
    }

    // Punctuates a number of 14 characters, so 12345678000195 reads 12.345.678/0001-95; any other
    // length is shown as it stands.
    static QString cnpjText(const QString& c)
    {
        if (c.size() != 14) {
            return c;
        }
        return QStringLiteral("%1.%2.%3/%4-%5").arg(c.left(2), c.mid(2, 3), c.mid(5, 3), c.mid(8, 4), c.mid(12, 2));
    }

private:
    // Refuses an account code that the later ECF could not carry: 60 characters pass, 61 do not.
    void code(const QString& account, qint64 line) const
    {
        if (account.size() > EcdImport::kMaxAccountCode) {
            throw EcdError(line, QStringLiteral("o código da conta %1 tem %2 caracteres; a ECF aceita até %3 "
                                                "(COD_CTA do registro M310).")
                                     .arg(account)
                                     .arg(account.size())
                                     .arg(EcdImport::kMaxAccountCode));
        }
    }

    static void costCentre(const QString& c, qint64 line)
    {
        if (c.size() > 255) {
            throw EcdError(line, QStringLiteral("o código do centro de custos tem mais de 255 caracteres."));
        }
    }

    Database& m_db;
    // A reference, so the caller's options have to outlive the loader.
    const EcdImport::Options& m_options;
    BatchInsert m_ledger;
    BatchInsert m_balances;
    BatchInsert m_results;
};

} // namespace

// Compares each linked posting with its ledger row and describes those that differ. keys, when
// given, receives the link numbers in the order of the texts; it is appended to, not cleared.
QStringList EcdImport::changedLinks(Database& db, const QString& company, double from, double to, bool flaggedOnly,
                                    QVector<double>* keys)
{
    QStringList out;
    // The left join keeps links whose ledger row is gone. The half-day window lets dates match
    // when they differ by a fraction: a link at 45000 accepts a posting at 45000.25 but not at
    // 45001. Amounts within half a cent count as equal. A null company is bound as an empty text,
    // because a comparison with SQL NULL would never select all companies. With flaggedOnly false
    // the bound 0 makes the last condition true for all links.
    QSqlQuery& q = db.run(
        QStringLiteral(
            "SELECT L.CDEMPRESA, L.NRLANCCONT, L.NRSEQLANC, L.DTLANCCONT, L.CDCONTCTBL, L.VRLANCAMENT, L.ID, "
            "G.CDCONTCTBL, G.VRLANCAMENT, G.ID, G.NRLANCCONT, L.NRSEQLANCLALURA FROM LANCCONTLALUR L "
            "LEFT JOIN LANCCONTABIL G ON G.CDEMPRESA = L.CDEMPRESA AND G.NRLANCCONT = L.NRLANCCONT "
            "AND G.NRSEQLANC = L.NRSEQLANC AND G.DTLANCCONT > L.DTLANCCONT - 0.5 AND G.DTLANCCONT < L.DTLANCCONT + 0.5 "
            "WHERE (L.CDEMPRESA = ? OR ? = '') AND L.DTLANCCONT >= ? AND L.DTLANCCONT < ? "
            "AND (G.NRLANCCONT IS NULL OR G.CDCONTCTBL <> L.CDCONTCTBL OR G.ID <> L.ID "
            "OR ABS(G.VRLANCAMENT - L.VRLANCAMENT) > 0.005) AND (? = 0 OR L.NRSEQLANCLALURA IN "
            "(SELECT NRSEQLANCLALURA FROM VINCULOALTERADO)) ORDER BY L.CDEMPRESA, L.DTLANCCONT, L.NRLANCCONT, "
            "L.NRSEQLANC, L.NRSEQLANCLALURA"),
        {company.isNull() ? QStringLiteral("") : company, company.isNull() ? QStringLiteral("") : company, from, to + 1,
         flaggedOnly ? 1 : 0});
    while (q.next()) {
        if (keys) {
            keys->append(q.value(11).toDouble());
        }
        // The arguments are filled in one pass, so a percent sign inside a value is not taken for
        // a placeholder.
        const QString posting =
            QStringLiteral("empresa %1, lançamento %2, partida %3, de %4 (conta %5, %6 %7, vínculo %8)")
                .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                     shownDate(q.value(3).toDouble()), q.value(4).toString(), shownMoney(q.value(5).toDouble()),
                     q.value(6).toString(), values::numberText(q.value(11).toDouble()));
        // Column 10 is G.NRLANCCONT, which the join compares for equality, so it is null just when
        // no ledger row matched.
        if (q.value(10).isNull()) {
            out << posting + QStringLiteral(": não consta do razão");
        } else {
            out << posting
                       + QStringLiteral(": o razão tem conta %1, %2 %3")
                             .arg(q.value(7).toString(), shownMoney(q.value(8).toDouble()), q.value(9).toString());
        }
    }
    q.finish();
    return out;
}

EcdImportResult EcdImport::run(Database& db, QIODevice& file, const Options& options)
{
    // A refusal, a cancel or a stop for changed links leaves by exception and never reaches
    // t.commit() below.
    Transaction t(db, true);
    Loader loader(db, options);
    ecd::PipelinedReader reader(file, loader);
    const ecd::Tally tally = reader.read();
    loader.finish();
    EcdImportResult r = loader.result;
    r.company = options.company;
    r.lines = tally.lines;
    r.warnings = tally.warnings;
    QVector<double> changed;
    // Looks at the file's period only, and at the ledger as it now stands with the new rows in it.
    // flaggedOnly is false because the flags for this import are written further down.
    r.changedLinks = changedLinks(db, options.company, loader.start, loader.end, false, &changed);
    if (!r.changedLinks.isEmpty() && !options.acceptChangedLinks) {
        throw ChangedLinksError(
            QStringLiteral("O arquivo muda %1 lançamento(s) contábil(is) vinculado(s) no LALUR; nada foi gravado:\n%2")
                .arg(r.changedLinks.size())
                .arg(r.changedLinks.join(QLatin1Char('\n'))),
            r.changedLinks);
    }
    // Deleting first keeps one row for a link that an earlier import had already flagged. A flag
    // whose posting matches the ledger again does no harm, since changedLinks() also asks for a
    // difference.
    for (const double key : changed) {
        db.run(QStringLiteral("DELETE FROM VINCULOALTERADO WHERE NRSEQLANCLALURA = ?"), {key});
        db.run(QStringLiteral("INSERT INTO VINCULOALTERADO (NRSEQLANCLALURA) VALUES (?)"), {key});
    }
    if (!r.changedLinks.isEmpty()) {
        r.warnings << QStringLiteral("%1 lançamento(s) vinculado(s) no LALUR mudaram ou deixaram de existir; a "
                                     "verificação (--check) os aponta até serem corrigidos.")
                          .arg(r.changedLinks.size());
    }
    // The import time is a day number plus the fraction of the day gone by: at 18:00, 64800000 /
    // 86400000 adds 0.75.
    db.run(QStringLiteral("INSERT INTO ESCRITURACAO (CDEMPRESA, DTINICIO, DTFIM, IDESCRITURACAO, NRLEIAUTE, NMARQUIVO, "
                          "DTIMPORTACAO, NRCONTAS, NRLANCAMENTOS, NRPARTIDAS, NRSALDOS) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {options.company, loader.start, loader.end, r.header.bookType, r.header.layout, options.fileName.left(255),
            values::daysOf(QDate::currentDate()) + QTime::currentTime().msecsSinceStartOfDay() / 86400000.0, r.accounts,
            r.entries, r.entryLines, r.balances});
    t.commit();
    return r;
}

} // namespace server
