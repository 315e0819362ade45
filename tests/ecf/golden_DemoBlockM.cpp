// The demo's block M, line by line, and the file read back by a reader of its own.
#include "BlockMExport.h"
#include "BlockWriter.h"
#include "EcfFixture.h"
#include "QtPrinters.h"

#include <QHash>
#include <QSqlQuery>

namespace {

using Records = QVector<QStringList>;

// The entry numbers under one M310 or M360: one M312 (M362) row each.
void numbers(Records& out, const char* record, const char* list)
{
    // split keeps the typed order, and the rows are later compared by position. Numbers must be
    // one blank apart: a doubled blank would add a row with an empty number.
    for (const QString& n : QString::fromLatin1(list).split(QLatin1Char(' '))) {
        out.append({QString::fromLatin1(record), n});
    }
}

// 23 numbers. Adjacent literals are joined by the compiler, so the blank that closes the first one
// is what keeps 000139 and 000164 from becoming a single number.
const char* const kBrindes = "000010 000011 000012 000014 000022 000034 000054 000071 000075 000086 000099 000139 "
                             "000164 000172 000196 000201 000237 000274 000300 000330 000332 000333 000384";
const char* const kMultas = "000488 000609 000681 000686";
const char* const kDoacoes =
    "000408 000443 000445 000447 000534 000561 000563 000567 000595 000611 000612 000615 000633";
// 45 numbers. With the 23, 4 and 13 of the other lists that makes 85 rows for each tax, so one
// number added or removed moves the M990 count by two.
const char* const kAlimentacao =
    "000006 000047 000051 000058 000087 000143 000145 000159 000176 000194 000229 000277 000287 000311 000320 000324 "
    "000329 000339 000341 000362 000381 000386 000416 000417 000425 000428 000434 000448 000460 000468 000497 000531 "
    "000544 000552 000556 000560 000575 000588 000617 000630 000676 000679 000698 000700 000701";

// The literals are decoded as UTF-8 here and the file as Latin-1 in parseFile; both end as
// QString, so characters are compared and not bytes. An empty field has to be given as "" to keep
// the positions.
QStringList row(std::initializer_list<const char*> fields)
{
    QStringList out;
    for (const char* f : fields) {
        out << QString::fromUtf8(f);
    }
    return out;
}

// Demo company 01, calendar year 2025, annual, both taxes.
Records expectedBlock()
{
    Records r;
    r << row({"M001", "0"});
    // The Part B accounts used in the year or with a balance: IRPJ, then CSLL, by code.
    r << row({"M010", "1.2.1.01.0004", "Depreciação acelerada incentivada a adicionar", "31122023", "DEMO04", "", "I",
              "9500,00", "C", ""})
      << row({"M010", "2.1.1.02.0003", "Provisões para contingências trabalhistas a excluir", "31122024", "DEMO02", "",
              "I", "6000,00", "D", ""})
      << row({"M010", "2.3.1.01.0003", "Prejuízos fiscais de períodos anteriores", "31122022", "DEMO01", "", "I",
              "50000,00", "D", ""})
      << row({"M010", "4.1.1.01.0005", "Multas indedutíveis (controle)", "31122025", "DEMO03", "", "I", "0,00", "D",
              ""})
      << row({"M010", "2.1.1.02.0003", "Provisões para contingências trabalhistas a excluir", "31122024", "DEMO12", "",
              "C", "6000,00", "D", ""})
      << row({"M010", "2.3.1.01.0003", "Base de cálculo negativa da CSLL de períodos anteriores", "31122022", "DEMO11",
              "", "C", "45000,00", "D", ""})
      << row({"M010", "4.1.1.01.0005", "Multas indedutíveis (controle)", "31122025", "DEMO13", "", "C", "0,00", "D",
              ""});
    r << row({"M030", "01012025", "31122025", "A00"});
    // The fifth field, the relation, goes with the children: 2 has M310 rows with entry numbers, 1
    // has an M305, 3 has both and 4 has none. Here the one M310 carries the whole 16208,98 of its
    // M300.
    r << row({"M300", "2.02", "Brindes", "A", "2", "16208,98", "Brindes distribuídos no primeiro trimestre"})
      << row({"M310", "4.1.1.01.0004", "", "16208,98", "D"});
    numbers(r, "M312", kBrindes);
    // Relation 3: the M305 takes the full amount to the Part B account, and the M310 rows split it
    // by ledger account, 2050,46 + 39313,23 = 41363,69.
    r << row({"M300", "2.03", "Multas por infrações fiscais de natureza não tributária", "A", "3", "41363,69",
              "Multas de trânsito e doações do semestre"})
      << row({"M305", "4.1.1.01.0005", "41363,69", "D"}) << row({"M310", "4.1.1.01.0005", "", "2050,46", "D"});
    numbers(r, "M312", kMultas);
    r << row({"M310", "4.1.1.01.0006", "", "39313,23", "D"});
    numbers(r, "M312", kDoacoes);
    r << row({"M300", "2.05", "Despesas com alimentação de sócios, acionistas e administradores", "A", "2", "14569,60",
              "Alimentação de sócios - primeiro semestre"})
      << row({"M310", "4.1.1.01.0007", "", "14569,60", "D"});
    numbers(r, "M312", kAlimentacao);
    // The side in M305 follows the kind of line: the addition (A) is D, the exclusion (E) and the
    // compensation (P) are C. An amount changed here also changes a balance in the M500 rows.
    r << row({"M300", "2.06", "Provisões não dedutíveis", "A", "1", "17500,00",
              "Provisão para contingências trabalhistas do trimestre"})
      << row({"M305", "2.1.1.02.0003", "17500,00", "D"})
      << row({"M300", "2.12", "Outras adições", "A", "4", "1234,56", "Ajuste de exercícios anteriores"})
      << row({"M300", "3.01", "Reversão de provisões não dedutíveis", "E", "1", "4200,00",
              "Reversão parcial de provisão trabalhista"})
      << row({"M305", "2.1.1.02.0003", "4200,00", "C"})
      << row({"M300", "3.02", "Dividendos recebidos", "E", "4", "8750,00", "Dividendos recebidos de controlada"})
      << row({"M300", "5.01", "Compensação de prejuízos fiscais de períodos anteriores", "P", "1", "12000,00",
              "Compensação limitada a 30% do lucro ajustado"})
      << row({"M305", "2.3.1.01.0003", "12000,00", "C"});
    // The CSLL half repeats the entry lists of the IRPJ half but is no copy: some descriptions
    // differ, Outras adições is 2.11 instead of 2.12, and the compensation is 9000,00 instead of
    // 12000,00.
    r << row({"M350", "2.02", "Brindes", "A", "2", "16208,98", "Brindes distribuídos no primeiro trimestre"})
      << row({"M360", "4.1.1.01.0004", "", "16208,98", "D"});
    numbers(r, "M362", kBrindes);
    r << row(
        {"M350", "2.03", "Multas não dedutíveis", "A", "3", "41363,69", "Multas de trânsito e doações do semestre"})
      << row({"M355", "4.1.1.01.0005", "41363,69", "D"}) << row({"M360", "4.1.1.01.0005", "", "2050,46", "D"});
    numbers(r, "M362", kMultas);
    r << row({"M360", "4.1.1.01.0006", "", "39313,23", "D"});
    numbers(r, "M362", kDoacoes);
    r << row({"M350", "2.05", "Despesas com alimentação de sócios", "A", "2", "14569,60",
              "Alimentação de sócios - primeiro semestre"})
      << row({"M360", "4.1.1.01.0007", "", "14569,60", "D"});
    numbers(r, "M362", kAlimentacao);
    r << row({"M350", "2.06", "Provisões não dedutíveis", "A", "1", "17500,00",
              "Provisão para contingências trabalhistas do trimestre"})
      << row({"M355", "2.1.1.02.0003", "17500,00", "D"})
      << row({"M350", "2.11", "Outras adições", "A", "4", "1234,56", "Ajuste de exercícios anteriores"})
      << row({"M350", "3.01", "Reversão de provisões não dedutíveis", "E", "1", "4200,00",
              "Reversão parcial de provisão trabalhista"})
      << row({"M355", "2.1.1.02.0003", "4200,00", "C"})
      << row({"M350", "3.02", "Dividendos recebidos", "E", "4", "8750,00", "Dividendos recebidos de controlada"})
      << row({"M350", "5.01", "Compensação de base de cálculo negativa de períodos anteriores", "P", "1", "9000,00",
              "Compensação limitada a 30% do lucro ajustado"})
      << row({"M355", "2.3.1.01.0003", "9000,00", "C"});
    // The balance control, worked out by hand: opening + Part A (17,500 - 4,200 on the
    // provisions; the compensation credits the loss) + Part B (none); a zero takes the
    // account's side.
    r << row({"M500", "1.2.1.01.0004", "I", "9500,00", "C", "0,00", "C", "0,00", "C", "9500,00", "C"})
      << row({"M500", "2.1.1.02.0003", "I", "6000,00", "D", "13300,00", "D", "0,00", "D", "19300,00", "D"})
      << row({"M500", "2.3.1.01.0003", "I", "50000,00", "D", "12000,00", "C", "0,00", "D", "38000,00", "D"})
      << row({"M500", "4.1.1.01.0005", "I", "0,00", "D", "41363,69", "D", "0,00", "D", "41363,69", "D"})
      << row({"M500", "2.1.1.02.0003", "C", "6000,00", "D", "13300,00", "D", "0,00", "D", "19300,00", "D"})
      << row({"M500", "2.3.1.01.0003", "C", "45000,00", "D", "9000,00", "C", "0,00", "D", "36000,00", "D"})
      << row({"M500", "4.1.1.01.0005", "C", "0,00", "D", "41363,69", "D", "0,00", "D", "41363,69", "D"});
    // The count includes this row: 1 M001, 7 M010, 1 M030, 16 M300 and M350, 8 M305 and M355, 8
    // M310 and M360, 170 M312 and M362, 7 M500 and 1 M990 make 219.
    r << row({"M990", "219"});
    return r;
}

// The file as the validator reads it, parsed without the writer's code: Latin-1 lines ended by
// CR LF, each starting and ending with "|", records in hierarchy order, M990 counting the lines.
struct ParsedFile {
    // One list of fields per line, the record name first and the outer bars removed. A line
    // without its bars goes to faults and is left out here.
    Records records;
    QStringList faults;
};

ParsedFile parseFile(const QByteArray& bytes)
{
    ParsedFile p;
    if (!bytes.endsWith("\r\n")) {
        p.faults << QStringLiteral("the file does not end with CR LF");
    }
    // Splitting at LF leaves the CR on each piece, where the loop checks it. A file that ends with
    // CR LF yields one more piece, empty, after the last LF; it is not a line and is not counted.
    const QList<QByteArray> lines = bytes.split('\n');
    // What may come right after each record; a period ends with its M410s and M500s.
    const QStringList afterIrpj{QStringLiteral("M300"), QStringLiteral("M350"), QStringLiteral("M410"),
                                QStringLiteral("M500"), QStringLiteral("M030"), QStringLiteral("M990")};
    // No M300 here: once a period has begun its CSLL lines, an IRPJ line is out of order until the
    // next M030.
    const QStringList afterCsll{QStringLiteral("M350"), QStringLiteral("M410"), QStringLiteral("M500"),
                                QStringLiteral("M030"), QStringLiteral("M990")};
    // first is taken by value, so the appending changes a copy and not the list passed in.
    const auto with = [](QStringList first, const QStringList& rest) { return first << rest; };
    // Each key's list starts with its possible children or siblings: an M305 may follow M300 or
    // M305 but not M310, and an M312 needs an M310 or M312 before it. M990 has no key, and value()
    // then gives an empty list, so a record after M990 or after an unknown name is a fault.
    const QHash<QString, QStringList> follows{
        {QStringLiteral("M001"), {QStringLiteral("M010"), QStringLiteral("M030"), QStringLiteral("M990")}},
        {QStringLiteral("M010"), {QStringLiteral("M010"), QStringLiteral("M030"), QStringLiteral("M990")}},
        {QStringLiteral("M030"), with({QStringLiteral("M030")}, afterIrpj)},
        {QStringLiteral("M300"), with({QStringLiteral("M305"), QStringLiteral("M310")}, afterIrpj)},
        {QStringLiteral("M305"), with({QStringLiteral("M305"), QStringLiteral("M310")}, afterIrpj)},
        {QStringLiteral("M310"), with({QStringLiteral("M312"), QStringLiteral("M310")}, afterIrpj)},
        {QStringLiteral("M312"), with({QStringLiteral("M312"), QStringLiteral("M310")}, afterIrpj)},
        {QStringLiteral("M350"), with({QStringLiteral("M355"), QStringLiteral("M360")}, afterCsll)},
        {QStringLiteral("M355"), with({QStringLiteral("M355"), QStringLiteral("M360")}, afterCsll)},
        {QStringLiteral("M360"), with({QStringLiteral("M362"), QStringLiteral("M360")}, afterCsll)},
        {QStringLiteral("M362"), with({QStringLiteral("M362"), QStringLiteral("M360")}, afterCsll)},
        {QStringLiteral("M410"),
         {QStringLiteral("M410"), QStringLiteral("M500"), QStringLiteral("M030"), QStringLiteral("M990")}},
        {QStringLiteral("M500"), {QStringLiteral("M500"), QStringLiteral("M030"), QStringLiteral("M990")}},
    };
    QString previous;
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (i == lines.size() - 1) {
            if (!line.isEmpty()) {
                p.faults << QStringLiteral("text after the last CR LF");
            }
            break;
        }
        if (!line.endsWith('\r')) {
            p.faults << QStringLiteral("line %1 does not end with CR LF").arg(i + 1);
        }
        // The last byte goes whether or not it was a CR. A line ended by LF alone thus loses its
        // closing bar and is reported again by the bar test below.
        line.chop(1);
        if (line.contains('\r')) {
            p.faults << QStringLiteral("line %1 holds a CR").arg(i + 1);
        }
        // The size test catches a line that is a single bar, which both starts and ends with |. A
        // rejected line leaves previous unchanged, so the next one is judged against the last
        // record accepted.
        if (!line.startsWith('|') || !line.endsWith('|') || line.size() < 2) {
            p.faults << QStringLiteral("line %1 does not start and end with |").arg(i + 1);
            continue;
        }
        const QStringList fields = QString::fromLatin1(line.mid(1, line.size() - 2)).split(QLatin1Char('|'));
        const QString name = fields.first();
        // The first record has to be M001; each later one has to be in the list of the record
        // before it. Both names go into one arg call, so text from the file is not itself searched
        // for markers.
        if (previous.isEmpty() ? name != QLatin1String("M001") : !follows.value(previous).contains(name)) {
            p.faults << QStringLiteral("line %1: %2 after %3").arg(i + 1).arg(name, previous);
        }
        previous = name;
        p.records.append(fields);
    }
    // An empty file ends in this branch, as previous is still empty, so last() below is not called
    // on an empty list.
    if (previous != QLatin1String("M990")) {
        p.faults << QStringLiteral("the block does not end with M990");
    } else if (p.records.last().value(1) != QString::number(p.records.size())) {
        p.faults << QStringLiteral("M990 says %1 lines, the block has %2")
                        .arg(p.records.last().value(1))
                        .arg(p.records.size());
    }
    return p;
}

class GoldenTest : public EcfFixture {};
ECF_ON_BOTH_DRIVERS(GoldenTest);

} // namespace

// The expected rows are typed in and the file is read back by parseFile, so the comparison takes
// no result from the writer. Faults of framing and order are reported apart from differences in
// content.
TEST_P(GoldenTest, DemoCompanyBlockMIsExactlyTheExpectedLines)
{
    const ecf::BlockMExport run(selection(), ecf::PeriodKind::Annual, ecf::AccountNatures::usualChart());
    EXPECT_TRUE(run.findings().isEmpty()) << run.findings().value(0).message.toStdString();
    const QByteArray file = run.file();
    const ParsedFile parsed = parseFile(file);
    EXPECT_TRUE(parsed.faults.isEmpty()) << parsed.faults.join(QLatin1Char('\n')).toStdString();
    const Records expected = expectedBlock();
    // The loop indexes both lists by the expected size, so a mismatch has to end the test here.
    ASSERT_EQ(parsed.records.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(parsed.records.at(i), expected.at(i))
            << "line " << i + 1 << ": " << parsed.records.at(i).join(QLatin1Char('|')).toStdString();
    }
    // ISO-8859-1: "í" is the one byte 0xED, never UTF-8's two.
    EXPECT_TRUE(file.contains("|Brindes distribu\xed"
                              "dos no primeiro trimestre|"));
    // C3 AD is í in UTF-8. The literal above is cut after \xed because a hex escape takes in the
    // hex digits that follow it, and the d of "dos" is one.
    EXPECT_FALSE(file.contains("\xc3\xad"));
}

// Each M310's amount, side and M312 numbers agree with the general ledger, read here by SQL of
// its own: the entries of those numbers on that account, debits negative.
TEST_P(GoldenTest, AccountRecordsAgreeWithTheLedger)
{
    const ecf::BlockMExport run(selection(), ecf::PeriodKind::Annual, ecf::AccountNatures::usualChart());
    const Records records = parseFile(run.file()).records;
    // Counts the rows compared, so that a block without M310 or M360 rows cannot pass by skipping
    // the checks in the loop.
    int checked = 0;
    for (int i = 0; i < records.size(); ++i) {
        const QString name = records.at(i).first();
        if (name != QLatin1String("M310") && name != QLatin1String("M360")) {
            continue;
        }
        const QString account = records.at(i).at(1);
        double sum = 0;
        // The M312 or M362 rows right after row i are its children; a record of another name ends
        // them. The bound is tested before at(j) is read.
        for (int j = i + 1;
             j < records.size()
             && (records.at(j).first() == QLatin1String("M312") || records.at(j).first() == QLatin1String("M362"));
             ++j) {
            QSqlQuery& q = db->run(QStringLiteral("SELECT VRLANCAMENT, ID FROM LANCCONTABIL WHERE CDEMPRESA = '01' "
                                                  "AND NRLANCCONT = ? AND CDCONTCTBL = ?"),
                                   {records.at(j).at(1), account});
            int items = 0;
            while (q.next()) {
                sum += q.value(1).toString() == QLatin1String("DB") ? -q.value(0).toDouble() : q.value(0).toDouble();
                ++items;
            }
            q.finish();
            // A number listed under the wrong account would find no entry and add nothing to the
            // sum; this check names that number, where the total alone would just be off.
            EXPECT_EQ(items, 1) << records.at(j).at(1).toStdString();
        }
        // The sum is a double, so it is compared as text with two decimals, which absorbs the
        // binary error of the additions. The sign is dropped because the record has the side in a
        // field of its own.
        const QString amount = QString::number(std::abs(sum), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
        EXPECT_EQ(records.at(i).at(3), amount) << account.toStdString();
        EXPECT_EQ(records.at(i).at(4), sum < 0 ? QStringLiteral("D") : QStringLiteral("C")) << account.toStdString();
        ++checked;
    }
    // Four accounts for each tax, 4.1.1.01.0004 to 4.1.1.01.0007.
    EXPECT_EQ(checked, 8);
}

TEST_P(GoldenTest, QuarterlyBlockHasFourPeriodsWithEachLineInItsQuarter)
{
    ecf::RegisterSelection s = selection();
    s.csll = false;
    const ecf::BlockMExport run(s, ecf::PeriodKind::Quarterly, ecf::AccountNatures::usualChart());
    const ParsedFile parsed = parseFile(run.file());
    EXPECT_TRUE(parsed.faults.isEmpty()) << parsed.faults.join(QLatin1Char('\n')).toStdString();
    // Holds whole M030 rows but just the code of each M300, so this test depends on the quarter a
    // line falls in and not on amounts or texts. A CSLL mark would reveal a record of the tax
    // switched off above.
    QStringList outline;
    for (const QStringList& r : parsed.records) {
        if (r.first() == QLatin1String("M030")) {
            outline << r.join(QLatin1Char(' '));
        } else if (r.first() == QLatin1String("M300")) {
            outline << r.at(1);
        } else if (r.first().startsWith(QLatin1String("M35"))) {
            outline << QStringLiteral("CSLL");
        }
    }
    // A line belongs to the quarter that holds its date, last day included: 2.02 and 2.06, dated
    // 31 March, are in T01, and 3.02, dated 30 September, is in T03. Codes ascend within a
    // quarter.
    EXPECT_EQ(
        outline,
        QStringList({QStringLiteral("M030 01012025 31032025 T01"), QStringLiteral("2.02"), QStringLiteral("2.06"),
                     QStringLiteral("M030 01042025 30062025 T02"), QStringLiteral("2.03"), QStringLiteral("2.05"),
                     QStringLiteral("3.01"), QStringLiteral("M030 01072025 30092025 T03"), QStringLiteral("3.02"),
                     QStringLiteral("M030 01102025 31122025 T04"), QStringLiteral("2.12"), QStringLiteral("5.01")}));
}
