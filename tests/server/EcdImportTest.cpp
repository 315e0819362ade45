// The import of a company's ECD on both databases: what a valid file stores, the refusal of
// each broken file at the line it names with nothing stored, and loading a period again.
#include "StoreFixture.h"

#include "Database.h"
#include "DemoBooks.h"
#include "EcdError.h"
#include "EcdFileGenerator.h"
#include "EcdImport.h"
#include "InvariantChecker.h"
#include "Values.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QSqlRecord>
#include <gtest/gtest.h>

using server::EcdImport;

namespace {

// Builds ECD files in memory, imports them into the fixture's database and checks the outcome by
// the result's counters, by single cells and by a text snapshot of the tables. The functions after
// the class change one record of a generated file and work out the line on which the refusal is
// expected. Broken files are compared with a snapshot taken after a good import, and a changed
// link with one taken before the attempt. The fixture's tests run once for each driver; the last
// test has no database and compares the shipped example with the generator's output.
class EcdImportTest : public StoreFixture {
protected:
    // Runs the import on bytes in memory through a read-only buffer. Its exceptions pass through
    // to the test, which catches the kind it expects. `accept` lets an import go ahead although it
    // changes postings that links point to.
    server::EcdImportResult import(const QByteArray& bytes, const QString& company = QStringLiteral("03"),
                                   bool accept = false)
    {
        QBuffer b;
        b.setData(bytes);
        b.open(QIODevice::ReadOnly);
        EcdImport::Options o;
        o.company = company;
        o.fileName = QStringLiteral("teste.txt");
        o.acceptChangedLinks = accept;
        return EcdImport::run(*db, b, o);
    }
    // Everything an import may touch, as text, to compare before and after.
    QString snapshot()
    {
        QString out;
        // Each query has an ORDER BY, since two snapshots are compared as plain text and a
        // different row order would look like a change.
        for (const char* sql :
             {"SELECT CDEMPRESA, NMEMPRESA, NRCNPJ FROM EMPRESA ORDER BY 1",
              "SELECT CDEMPRESA, CDCONTCTBL, NMCONTCTBL, CDNATUREZA, CDNVCONTCTBL, IDTIPOCONT, CDCONTSUP FROM CONTCTBL "
              "ORDER BY 1, 2",
              "SELECT CDEMPRESA, DTLANCCONT, NRLANCCONT, NRSEQLANC, CDCONTCTBL, DSHISTLANC, VRLANCAMENT, ID FROM "
              "LANCCONTABIL ORDER BY 1, 2, 3, 4",
              "SELECT * FROM SALDOCONTCTBL ORDER BY 1, 2, 4", "SELECT * FROM SALDORESULTADO ORDER BY 1, 2, 3",
              "SELECT CDEMPRESA, CDCONTCTBL, CDCONTREF FROM REFCONTCTBL ORDER BY 1, 2, 3",
              "SELECT CDEMPRESA, DTINICIO, DTFIM, NRPARTIDAS FROM ESCRITURACAO ORDER BY 1, 2"}) {
            server::Statement& q = db->run(QString::fromLatin1(sql));
            while (q.next()) {
                // Two of the queries select every column, so the number of cells is taken from the
                // record instead of being written here.
                for (int i = 0; i < q.record().count(); ++i) {
                    out += q.value(i).toString() + QLatin1Char('|');
                }
                out += QLatin1Char('\n');
            }
            q.finish();
        }
        return out;
    }
    QVariant one(const QString& sql, const QVariantList& v = {}) { return db->scalar(sql, v); }
};

// Replaces field `field` (REG is 0) of the n-th record of a type (1-based) in a file.
QByteArray withField(const QByteArray& file, const char* type, int nth, int field, const QByteArray& value)
{
    QList<QByteArray> lines = file.split('\n');
    int seen = 0;
    for (QByteArray& l : lines) {
        // The count goes up only for lines of this type, because && does not evaluate its right
        // side otherwise. If there are fewer than `nth` such records, the file comes back
        // unchanged.
        if (l.startsWith(QByteArray("|") + type + "|") && ++seen == nth) {
            // Splitting at the newline leaves a carriage return at the end of the line. It is
            // taken off before the fields are split and put back afterwards, so files with either
            // line end keep their own.
            const bool cr = l.endsWith('\r');
            QList<QByteArray> f = l.left(l.size() - (cr ? 1 : 0)).split('|');
            // A line starts with a bar, so the first piece of the split is empty: |I200|L01-1|
            // gives "", "I200", "L01-1". Field 1 is therefore at index 2. The record must have the
            // field asked for.
            f[field + 1] = value;
            l = f.join('|') + (cr ? "\r" : "");
            break;
        }
    }
    return lines.join('\n');
}

// Drops the last field of the n-th record of a type.
QByteArray withoutLastField(const QByteArray& file, const char* type, int nth)
{
    QList<QByteArray> lines = file.split('\n');
    int seen = 0;
    for (QByteArray& l : lines) {
        if (l.startsWith(QByteArray("|") + type + "|") && ++seen == nth) {
            const bool cr = l.endsWith('\r');
            QByteArray body = l.left(l.size() - (cr ? 1 : 0));
            // Takes off the closing bar, then cuts after the last bar left: |A|B|C| becomes |A|B|C
            // and then |A|B|. The record stays closed by a bar and is one field short.
            body.chop(1);
            l = body.left(body.lastIndexOf('|') + 1) + (cr ? "\r" : "");
            break;
        }
    }
    return lines.join('\n');
}

// The line number of the n-th record of a type.
int lineOf(const QByteArray& file, const char* type, int nth = 1)
{
    // Lines count from 1, as in the errors the import reports. A type that does not occur often
    // enough gives -1.
    const QList<QByteArray> lines = file.split('\n');
    int seen = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(QByteArray("|") + type + "|") && ++seen == nth) {
            return i + 1;
        }
    }
    return -1;
}

} // namespace

TEST_P(EcdImportTest, AValidFileStoresTheCompanysBooks)
{
    // Four files are loaded: both encodings with both layouts, the line end changing with the
    // encoding. They all go to company 03, so from the second round on the import also replaces
    // books already there.
    for (const bool utf8 : {false, true}) {
        for (const int layout : {8, 9}) {
            SCOPED_TRACE(layout);
            EcdBooks books;
            books.layout = layout;
            books.utf8 = utf8;
            books.lineEnd = utf8 ? "\n" : "\r\n";
            const server::EcdImportResult r = import(ecdFile(books));
            EXPECT_EQ(r.header.name, QString::fromUtf8("Indústria de Açaí São João Ltda."));
            EXPECT_EQ(r.header.layout, layout);
            EXPECT_EQ(r.accounts, 15);
            EXPECT_EQ(r.entries, 60);
            EXPECT_EQ(r.entryLines, 120);
            EXPECT_EQ(r.balances, 3 * 6);
            EXPECT_EQ(r.resultBalances, 2);
            EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join('\n').toStdString();
            EXPECT_EQ(one(QStringLiteral("SELECT NMEMPRESA FROM EMPRESA WHERE CDEMPRESA = '03'")).toString(),
                      r.header.name);
            // Still 120 after each of the four rounds, so a repeated import does not add its
            // postings to the old ones.
            EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM LANCCONTABIL WHERE CDEMPRESA = '03'")).toInt(), 120);
            EXPECT_EQ(
                one(QStringLiteral("SELECT NMCONTCTBL FROM CONTCTBL WHERE CDEMPRESA = '03' AND CDCONTCTBL = '3.2'"))
                    .toString(),
                QString::fromUtf8("Despesas com Alimentação e Lanches"));
            EXPECT_EQ(one(QStringLiteral(
                              "SELECT CDNATUREZA FROM CONTCTBL WHERE CDEMPRESA = '03' AND CDCONTCTBL = '2.3.1.01'"))
                          .toString(),
                      QStringLiteral("03"));
            // The I075 text stands in for an empty history.
            EXPECT_EQ(one(QStringLiteral(
                              "SELECT DSHISTLANC FROM LANCCONTABIL WHERE CDEMPRESA = '03' AND NRLANCCONT = 'L01-5'"))
                          .toString(),
                      QString::fromUtf8("Histórico padronizado de transferência"));
            EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM REFCONTCTBL WHERE CDEMPRESA = '03'")).toInt(), 4);
            // Another company's chart is its own.
            EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM CONTCTBL WHERE CDEMPRESA = '01'")).toInt(), 73);
        }
    }
}

TEST_P(EcdImportTest, ABrokenFileIsRefusedAtItsLineAndStoresNothing)
{
    EcdBooks books;
    const QByteArray good = ecdFile(books);
    const QByteArray unixGood = QByteArray(good).replace("\r\n", "\n");
    // 51 characters, one more than the 50 the message allows.
    QByteArray longNumber = withField(good, "I200", 2, 1, QByteArray(51, '7'));
    QByteArray longAccount = good;
    // Replaces the code wherever it stands as a field, so the accounts and the records that use
    // them still agree and only the length is wrong. "1.1.1." with 60 twos is 66 characters, over
    // the limit of 60.
    longAccount.replace("|1.1.1.02|", "|1.1.1." + QByteArray(60, '2') + "|");
    // `line` is worked out from the good file, since the edits do not add or remove lines. The
    // truncated file ends just before the first I350, so its last line is the one before that
    // record. The repeated entry needs two edits, because the second entry has to take both the
    // number and the date of the first.
    struct Case {
        const char* name;
        QByteArray file;
        int line;
        const char* text;
    } cases[] = {
        {"not an ECD", QByteArray("|0001|0|\r\n"), 1, "não é uma Escrituração Contábil Digital"},
        {"no I010", QByteArray(good).replace("|I010|G|9.00|", "|I012|G|9.00|"), lineOf(good, "I050"),
         "antes do registro I010"},
        {"too few fields", withoutLastField(good, "I250", 3), lineOf(good, "I250", 3), "o leiaute 9 pede 9"},
        {"entry amount", withField(good, "I200", 4, 3, "1,00"), lineOf(good, "I200", 4), "soma das partidas a débito"},
        {"synthetic account", withField(good, "I250", 2, 1, "1.1.1"), lineOf(good, "I250", 2), "não é analítica"},
        {"unknown account", withField(good, "I250", 2, 1, "9.9"), lineOf(good, "I250", 2), "não consta do plano"},
        {"date outside", withField(good, "I200", 5, 2, "01012024"), lineOf(good, "I200", 5), "fora do período"},
        {"bad date", withField(good, "I200", 5, 2, "31022025"), lineOf(good, "I200", 5), "não é uma data"},
        {"bad number", withField(good, "I250", 6, 3, "1.000,00"), lineOf(good, "I250", 6), "não é um número"},
        {"block count", withField(good, "I990", 1, 1, "3"), lineOf(good, "I990"), "registro I990 informa 3"},
        {"line count", withField(good, "9999", 1, 1, "12"), lineOf(good, "9999"), "registro 9999 informa 12"},
        {"type count", withField(good, "9900", 3, 2, "99"), lineOf(good, "9900", 3), "o registro 9900 informa 99"},
        {"truncated", good.left(good.indexOf("|I350|")), lineOf(good, "I350") - 1, "sem o registro 9999"},
        {"entry number too long", longNumber, lineOf(good, "I200", 2), "a ECF aceita até 50"},
        {"account code too long", longAccount, lineOf(good, "I050", 5), "a ECF aceita até 60"},
        {"LF file, bad side", withField(unixGood, "I250", 7, 4, "X"), lineOf(unixGood, "I250", 7), "deve ser D ou C"},
        {"entry repeated", withField(withField(good, "I200", 2, 1, "L01-1"), "I200", 2, 2, "01012025"),
         lineOf(good, "I250", 3), "está repetido no arquivo"},
        {"another CNPJ", withField(good, "0000", 1, 5, "99888777000166"), 1, "tem o CNPJ 11.222.333/0001-81"},
    };
    import(good); // company 03 holds this CNPJ and these books
    // The broken files meet a company that already has books, so a refusal that had removed the
    // old period would show in the comparison just as one that had stored something.
    const QString before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            import(c.file);
            // Records the failure and goes on, so one accepted file does not hide the result of
            // the remaining cases.
            ADD_FAILURE() << "accepted";
        } catch (const ecd::EcdError& e) {
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.text))) << e.what();
        }
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_P(EcdImportTest, UnknownRecordsAndExtraFieldsAreCountedNotRefused)
{
    QByteArray file = ecdFile(EcdBooks());
    // An extra trailing field on an I050, and a record of no known type in place of 0001.
    file.replace("|I050|01012025|01|S|1|1||Ativo|", "|I050|01012025|01|S|1|1||Ativo|extra|");
    file.replace("|0001|0|", "|0XYZ|0|");
    // The 9900 record counts the lines of a type, so it has to be renamed along with the record;
    // otherwise the import would refuse the file for its counts.
    file.replace("|9900|0001|1|", "|9900|0XYZ|1|");
    const server::EcdImportResult r = import(file);
    EXPECT_EQ(r.entries, 60);
    // Two departures from the layout, two warnings, while all 60 entries are still stored.
    EXPECT_EQ(r.warnings.size(), 2) << r.warnings.join('\n').toStdString();
}

TEST_P(EcdImportTest, LoadingThePeriodAgainReplacesItAndGuardsTheLinks)
{
    // The demo's company 01 has links into its ledger; the same file again changes nothing.
    QBuffer demo;
    demo.open(QIODevice::ReadWrite);
    const QString before = snapshot();
    const QByteArray own = [&] {
        QByteArray bytes;
        server::Statement& q = db->run(QStringLiteral("SELECT COUNT(*) FROM LANCCONTLALUR"));
        q.next();
        bytes = q.value(0).toByteArray();
        q.finish();
        return bytes;
    }();
    ASSERT_NE(own, "0");
    EcdBooks books;
    const QByteArray file = ecdFile(books);
    import(file);
    const QString once = snapshot();
    import(file);
    EXPECT_EQ(snapshot(), once);
    // Without this, an import that stored nothing at all would also pass the comparison of the two
    // loads above.
    EXPECT_NE(snapshot(), before);

    // A link into company 03's books, then a file without that posting: stopped, and named.
    const double date = one(QStringLiteral("SELECT DTLANCCONT FROM LANCCONTABIL WHERE CDEMPRESA = '03' AND "
                                           "NRLANCCONT = 'L02-3' AND NRSEQLANC = '2'"))
                            .toDouble();
    db->run(QStringLiteral("INSERT INTO LANCPARTEA (CDEMPRESA, DTLANCAMENT, CDLANCAMENT, DSLANCAMENT, IDTIPOLANC, "
                           "IDRELACAO, DSHISTLANC, VRLANCAMENT, IDTRIBUTO, NRSEQLALURA) VALUES ('03', ?, '2.02', "
                           "'Brindes', 'A', '2', 'h', 1, 'I', 900)"),
            {date});
    // Account, date and amount are read from the imported posting and copied into the link, so
    // that the two agree whatever the generator put there.
    const QString account = one(QStringLiteral("SELECT CDCONTCTBL FROM LANCCONTABIL WHERE CDEMPRESA = '03' AND "
                                               "NRLANCCONT = 'L02-3' AND NRSEQLANC = '2'"))
                                .toString();
    const double amount = one(QStringLiteral("SELECT VRLANCAMENT FROM LANCCONTABIL WHERE CDEMPRESA = '03' AND "
                                             "NRLANCCONT = 'L02-3' AND NRSEQLANC = '2'"))
                              .toDouble();
    db->run(QStringLiteral("INSERT INTO CONTASLANCPARTEA (CDEMPRESA, DTLANCAMENT, CDLANCAMENT, CDCONTCTBL, NMCONTCTBL, "
                           "VRCDCONTCTBL, ID, NRSEQLALURA, NRSEQCONTLALURA) VALUES ('03', ?, '2.02', ?, 'x', ?, 'C', "
                           "900, 900)"),
            {date, account, amount});
    db->run(QStringLiteral("INSERT INTO LANCCONTLALUR (CDEMPRESA, CDCONTCTBL, DTLANCCONT, NRLANCCONT, NRSEQLANC, "
                           "DSHISTLANC, VRLANCAMENT, ID, NRSEQCONTLALURA, NRSEQLANCLALURA) VALUES ('03', ?, ?, "
                           "'L02-3', '2', 'h', ?, 'CR', 900, 9000)"),
            {account, date, amount});
    // Shows that the link fits the books as they stand, so what is reported below comes from the
    // new file and not from the rows just inserted.
    EXPECT_TRUE(EcdImport::changedLinks(*db, QStringLiteral("03")).isEmpty());
    EcdBooks renumbered = books;
    // With another prefix the entries get other numbers, so the file no longer has a posting L02-3
    // for the link to point to.
    renumbered.entryPrefix = QStringLiteral("N");
    const QString linked = snapshot();
    try {
        import(ecdFile(renumbered));
        ADD_FAILURE() << "accepted";
    } catch (const server::ChangedLinksError& e) {
        // Fatal, because first() needs a list that is not empty.
        ASSERT_EQ(e.links().size(), 1);
        EXPECT_TRUE(e.links().first().contains(QStringLiteral("lançamento L02-3, partida 2"))) << e.what();
    }
    // The refusal must leave the old books whole, including the period the new file was going to
    // replace.
    EXPECT_EQ(snapshot(), linked);
    // Confirmed, it goes in, and the check reports the link until it is mended.
    const server::EcdImportResult r = import(ecdFile(renumbered), QStringLiteral("03"), true);
    // Accepting does not silence the report: the link is still listed in the result, and the
    // checker below finds it in the stored data.
    EXPECT_EQ(r.changedLinks.size(), 1);
    EXPECT_NE(snapshot(), linked);
    const QStringList problems = server::InvariantChecker::check(*db);
    EXPECT_TRUE(problems.join('\n').contains(QStringLiteral("L02-3"))) << problems.join('\n').toStdString();
}

// Runs each test of the fixture on both drivers. The parameter itself becomes the end of the
// test's name, so it may hold only characters that gtest allows there.
INSTANTIATE_TEST_SUITE_P(Drivers, EcdImportTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

// data/ECD_exemplo.txt is the demo's company 01 as the demo generator writes it (for 2026), so
// the file shipped and the books of --init-demo never drift apart.
TEST(EcdExample, TheShippedExampleIsTheDemoCompanysBooks)
{
    QFile shipped(QStringLiteral(LALUR_SOURCE_DIR "/data/ECD_exemplo.txt"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    // The year is fixed to the one the shipped file was written for; another year would give other
    // dates and a different file.
    server::DemoBooks::write(written, QStringLiteral("01"), 2026);
    // Compares byte for byte, so encoding and line ends count too. As only a boolean reaches the
    // macro, a failure does not print both files.
    EXPECT_TRUE(shipped.readAll() == written.data());
}
