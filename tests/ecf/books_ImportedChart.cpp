// A company whose books came from its ECD: the imported chart's natures decide the signs, and
// an account line without entries is compared with the imported balances (I155, I355), on
// both databases. Also: an entry linked from the imported ledger goes out with its NUM_LCTO.
#include "BlockMExport.h"
#include "EcdFileGenerator.h"
#include "EcdImport.h"
#include "EcfFixture.h"
#include "RegisterRows.h"
#include "Values.h"

#include <QBuffer>

namespace {

const QString kCompany = QStringLiteral("07");

class ImportedBooksTest : public EcfFixture {
protected:
    void SetUp() override
    {
        open(false);
        if (IsSkipped()) {
            return;
        }
        RegisterRows::standardTables(*db);
        EcdBooks books;
        books.year = kYear;
        books.months = 12;
        books.entriesPerMonth = 6;
        books.cnpj = QStringLiteral("55666777000181");
        QBuffer file;
        file.setData(ecdFile(books));
        file.open(QIODevice::ReadOnly);
        server::EcdImport::Options o;
        o.company = kCompany;
        server::EcdImport::run(*db, file, o);
    }
    QStringList rules(ecf::PeriodKind periods = ecf::PeriodKind::Annual)
    {
        const ecf::BlockMExport run(selection(kCompany), periods, ecf::AccountNatures::usualChart());
        QStringList out;
        for (const ecf::Finding& f : run.findings()) {
            out << f.rule + QStringLiteral(" ") + f.figures;
        }
        return out;
    }
    double scalar(const QString& sql, const QVariantList& v = {}) { return db->scalar(sql, v).toDouble(); }
    RegisterRows::Adj adj(const char* relation, double amount) const
    {
        RegisterRows::Adj a;
        a.code = "2.02";
        a.kind = "A";
        a.relation = relation;
        a.amount = amount;
        return a;
    }
};

} // namespace

TEST_P(ImportedBooksTest, TheChartsNaturesDecideTheSign)
{
    // 9.1 would be a result account by its first digit; the chart says asset.
    db->run(QStringLiteral("INSERT INTO CONTCTBL (CDEMPRESA, CDCONTCTBL, NMCONTCTBL, CDNVCONTCTBL, IDTIPOCONT, "
                           "CDNATUREZA) VALUES (?, '9.1', 'Depósitos Judiciais', '2', 'A', '01')"),
            {kCompany});
    RegisterRows rows(*db, kCompany);
    const double nr = rows.line(rows.adjustment(adj("2", 100.0)), QStringLiteral("9.1"), 100.0);
    rows.ledger(QStringLiteral("J1"), QStringLiteral("1"), QStringLiteral("9.1"), 100.0, "CR");
    rows.link(nr, QStringLiteral("J1"), QStringLiteral("1"), QStringLiteral("9.1"), 100.0, "CR");
    EXPECT_TRUE(rules().filter(QStringLiteral("VALOR_DETALHADO")).isEmpty()) << rules().join('\n').toStdString();
    // A nature the sign rules do not know (memorandum) is reported as unknown.
    db->run(QStringLiteral("UPDATE CONTCTBL SET CDNATUREZA = '05' WHERE CDEMPRESA = ? AND CDCONTCTBL = '9.1'"),
            {kCompany});
    EXPECT_EQ(rules().filter(QStringLiteral("NATUREZA_DESCONHECIDA")).size(), 1) << rules().join('\n').toStdString();
}

TEST_P(ImportedBooksTest, ALineWithoutEntriesIsComparedWithTheImportedBalances)
{
    // The ledger's rows of the two accounts go: the figures come from I155 and I355 alone.
    const double cashMovement =
        scalar(QStringLiteral("SELECT SUM(VRCREDITO - VRDEBITO) FROM SALDOCONTCTBL WHERE CDEMPRESA = ? AND "
                              "CDCONTCTBL = '1.1.1.02'"),
               {kCompany});
    const double result = scalar(QStringLiteral("SELECT CASE WHEN IDDC = 'D' THEN -VRSALDO ELSE VRSALDO END FROM "
                                                "SALDORESULTADO WHERE CDEMPRESA = ? AND CDCONTCTBL = '3.1'"),
                                 {kCompany});
    ASSERT_NE(cashMovement, 0.0);
    ASSERT_NE(result, 0.0);
    db->run(QStringLiteral("DELETE FROM LANCCONTABIL WHERE CDEMPRESA = ? AND CDCONTCTBL IN ('1.1.1.02', '3.1')"),
            {kCompany});
    RegisterRows rows(*db, kCompany);
    rows.line(rows.adjustment(adj("2", 0)), QStringLiteral("1.1.1.02"), cashMovement);
    rows.line(rows.adjustment(adj("2", 0)), QStringLiteral("3.1"), result);
    EXPECT_TRUE(rules().filter(QStringLiteral("REGISTRO_M312_OBRIGATORIO")).isEmpty())
        << rules().join('\n').toStdString();
    // Another amount is a part of the account: the entries are asked for.
    rows.line(rows.adjustment(adj("2", 0)), QStringLiteral("3.1"), result - 10.0);
    EXPECT_EQ(rules().filter(QStringLiteral("REGISTRO_M312_OBRIGATORIO")).size(), 1)
        << rules().join('\n').toStdString();
}

TEST_P(ImportedBooksTest, AnEntryLinkedFromTheImportedLedgerKeepsItsNumber)
{
    const QString number = QStringLiteral("L03-2");
    server::Statement& q =
        db->run(QStringLiteral("SELECT DTLANCCONT, CDCONTCTBL, VRLANCAMENT, ID FROM LANCCONTABIL WHERE "
                               "CDEMPRESA = ? AND NRLANCCONT = ? AND NRSEQLANC = '1'"),
                {kCompany, number});
    ASSERT_TRUE(q.next());
    const QDate date = server::values::dateOfDays(q.value(0).toDouble());
    const QString account = q.value(1).toString();
    const double amount = q.value(2).toDouble();
    const QString side = q.value(3).toString();
    q.finish();
    RegisterRows rows(*db, kCompany);
    const double nr =
        rows.line(rows.adjustment(adj("2", amount)), account, side == QLatin1String("DB") ? -amount : amount);
    rows.link(nr, number, QStringLiteral("1"), account, amount, side == QLatin1String("DB") ? "DB" : "CR", date);
    const QByteArray file =
        ecf::BlockMExport(selection(kCompany), ecf::PeriodKind::Annual, ecf::AccountNatures::usualChart()).file();
    EXPECT_TRUE(file.contains("|M310|" + account.toLatin1() + "|")) << file.toStdString();
    EXPECT_TRUE(file.contains("|M312|" + number.toLatin1() + "|")) << file.toStdString();
    EXPECT_TRUE(rules().filter(QStringLiteral("LANCAMENTO_ALTERADO_NA_ECD")).isEmpty());

    // The books come again without that entry (renumbered), the change accepted: the check
    // names the link until it is mended.
    EcdBooks renumbered;
    renumbered.year = kYear;
    renumbered.months = 12;
    renumbered.entriesPerMonth = 6;
    renumbered.cnpj = QStringLiteral("55666777000181");
    renumbered.entryPrefix = QStringLiteral("N");
    QBuffer again;
    again.setData(ecdFile(renumbered));
    again.open(QIODevice::ReadOnly);
    server::EcdImport::Options o;
    o.company = kCompany;
    o.acceptChangedLinks = true;
    EXPECT_EQ(server::EcdImport::run(*db, again, o).changedLinks.size(), 1);
    const QStringList found = rules().filter(QStringLiteral("LANCAMENTO_ALTERADO_NA_ECD"));
    EXPECT_EQ(found.size(), 1) << rules().join('\n').toStdString();
}

ECF_ON_BOTH_DRIVERS(ImportedBooksTest);
