// The register as read from the server's database: shape, order, snapshot, refusals.
#include "EcfFixture.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFileInfo>

using ecf::Adjustment;
using ecf::Register;
using ecf::RegisterReader;

class ReaderTest : public EcfFixture {};
ECF_ON_BOTH_DRIVERS(ReaderTest);

namespace {
// Gives the first match, or nullptr. The pointer leads into reg.adjustments, so reg has to outlive
// it and stay unchanged.
const Adjustment* find(const Register& reg, const QString& tax, const QString& code)
{
    for (const Adjustment& a : reg.adjustments) {
        if (a.tax == tax && a.code == code) {
            return &a;
        }
    }
    return nullptr;
}
} // namespace

TEST_P(ReaderTest, ReadsTheDemoCompanyInDateCodeOrderWithItsChildren)
{
    const Register reg = RegisterReader::read(selection());
    EXPECT_EQ(reg.companyName, QStringLiteral("Empresa Demonstração Ltda."));
    EXPECT_EQ(reg.from, QDate(kYear, 1, 1));
    EXPECT_EQ(reg.to, QDate(kYear, 12, 31));
    // Eight adjustments for each tax. Another count ends the test here, before the fixed position
    // 8 is read.
    ASSERT_EQ(reg.adjustments.size(), 16);
    // IRPJ first, each tax in date, code order.
    QStringList order;
    for (const Adjustment& a : reg.adjustments) {
        order << a.tax + QLatin1Char(' ') + a.date.toString(QStringLiteral("MM-dd")) + QLatin1Char(' ') + a.code;
    }
    EXPECT_EQ(order.mid(0, 8), QStringList({QStringLiteral("I 03-31 2.02"), QStringLiteral("I 03-31 2.06"),
                                            QStringLiteral("I 06-30 2.03"), QStringLiteral("I 06-30 2.05"),
                                            QStringLiteral("I 06-30 3.01"), QStringLiteral("I 09-30 3.02"),
                                            QStringLiteral("I 12-31 2.12"), QStringLiteral("I 12-31 5.01")}));
    EXPECT_TRUE(order.at(8).startsWith(QLatin1String("C 03-31")));

    // Relationship 3: Part B account with its name and movement, two lines in account order,
    // entries in date, number, item order, the line's amount their signed sum.
    const Adjustment* both = find(reg, QStringLiteral("I"), QStringLiteral("2.03"));
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->relation, QStringLiteral("3"));
    EXPECT_EQ(both->partBAccount, QStringLiteral("4.1.1.01.0005"));
    // The name read here is not the text the golden block has in its M010 row for the same
    // account, Multas indedutíveis (controle).
    EXPECT_EQ(both->partBAccountName, QStringLiteral("Multas de Trânsito"));
    ASSERT_TRUE(both->partBMovement.has_value());
    EXPECT_EQ(*both->partBMovement, both->amount);
    ASSERT_EQ(both->lines.size(), 2);
    EXPECT_EQ(both->lines.at(0).account, QStringLiteral("4.1.1.01.0005"));
    EXPECT_EQ(both->lines.at(1).account, QStringLiteral("4.1.1.01.0006"));
    ecf::Cents lines = 0;
    for (const ecf::AccountLine& l : both->lines) {
        EXPECT_EQ(l.side, QStringLiteral("D"));
        ecf::Cents sum = 0;
        for (int i = 0; i < l.entries.size(); ++i) {
            sum += l.entries.at(i).signedAmount();
            if (i > 0) {
                const auto& p = l.entries.at(i - 1);
                const auto& e = l.entries.at(i);
                // Entries may share a number, so equal numbers on one date are in order. Numbers
                // are compared as text, which agrees with numeric order as long as they are padded
                // to one width.
                EXPECT_TRUE(p.date < e.date || (p.date == e.date && p.number <= e.number));
            }
        }
        // Without this, a line with no entries and an amount of 0 would pass the sum check.
        EXPECT_FALSE(l.entries.isEmpty());
        EXPECT_EQ(sum, l.amount);
        lines += l.amount;
    }
    // Debit lines are negative while the adjustment is positive: in the demo data -205046 and
    // -3931323 cents stand against 4136369.
    EXPECT_EQ(both->amount, -lines);

    // Relationship 1: no lines, a Part B movement; an exclusion's movement is negative.
    const Adjustment* reversal = find(reg, QStringLiteral("I"), QStringLiteral("3.01"));
    ASSERT_NE(reversal, nullptr);
    EXPECT_TRUE(reversal->lines.isEmpty());
    EXPECT_EQ(reversal->amount, 420000);
    // The amount stays positive and the movement carries the sign; the golden block shows it as
    // 4200,00 on side C.
    EXPECT_EQ(reversal->partBMovement, std::optional<ecf::Cents>(-420000));
    // Relationship 4: neither.
    const Adjustment* other = find(reg, QStringLiteral("I"), QStringLiteral("2.12"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->amount, 123456);
    EXPECT_FALSE(other->partBMovement.has_value());
    EXPECT_TRUE(other->partBAccount.isEmpty());

    // Both standard tables, IRPJ first.
    ASSERT_FALSE(reg.standardCodes.isEmpty());
    EXPECT_EQ(reg.standardCodes.first().tax, QStringLiteral("I"));
    EXPECT_EQ(reg.standardCodes.last().tax, QStringLiteral("C"));
    const ecf::StandardCode* label = reg.standardCode(QStringLiteral("I"), QStringLiteral("2.01"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->kind, QStringLiteral("R"));
    EXPECT_EQ(label->validFrom, QDate(2014, 1, 1));
    EXPECT_FALSE(label->validTo.isValid());
}

TEST_P(ReaderTest, ReadsOneTaxWhenAsked)
{
    ecf::RegisterSelection s = selection();
    s.irpj = false;
    const Register reg = RegisterReader::read(s);
    ASSERT_EQ(reg.adjustments.size(), 8);
    for (const Adjustment& a : reg.adjustments) {
        EXPECT_EQ(a.tax, QStringLiteral("C"));
    }
    s.year = kYear + 1;
    // A year without adjustments gives an empty register and no error, unlike year 0, which is
    // refused.
    EXPECT_TRUE(RegisterReader::read(s).adjustments.isEmpty());
}

// A save that commits while the register is being read is not half in it.
TEST_P(ReaderTest, ReadsOneSnapshotWhileAnotherConnectionSaves)
{
    const Register before = RegisterReader::read(selection());
    const Adjustment* brindes = find(before, QStringLiteral("I"), QStringLiteral("2.02"));
    ASSERT_NE(brindes, nullptr);
    bool saved = false;
    // The progress callback serves as a way into the middle of the read: at step 3 it commits a
    // save through the fixture's connection. The saved flag keeps a repeated step 3 from saving
    // again.
    const Register during = RegisterReader::read(selection(), [&](int step, int) {
        if (step == 3 && !saved) {
            // After the adjustments were read: remove the lines and entries of 2.02 and
            // change its amount, as one committed save.
            server::Transaction t(*db, true);
            // The entries go first because the subquery finds them through CONTASLANCPARTEA; with
            // those rows already deleted it would match nothing.
            db->run(QStringLiteral("DELETE FROM LANCCONTLALUR WHERE NRSEQCONTLALURA IN (SELECT NRSEQCONTLALURA "
                                   "FROM CONTASLANCPARTEA WHERE NRSEQLALURA = ?)"),
                    {brindes->nrSeqLalurA});
            db->run(QStringLiteral("DELETE FROM CONTASLANCPARTEA WHERE NRSEQLALURA = ?"), {brindes->nrSeqLalurA});
            db->run(QStringLiteral("UPDATE LANCPARTEA SET VRLANCAMENT = 1 WHERE NRSEQLALURA = ?"),
                    {brindes->nrSeqLalurA});
            t.commit();
            saved = true;
        }
    });
    // Had the callback not saved, the read would have met unchanged data and the checks below
    // would pass without testing anything.
    ASSERT_TRUE(saved);
    const Adjustment* seen = find(during, QStringLiteral("I"), QStringLiteral("2.02"));
    ASSERT_NE(seen, nullptr);
    // Amount, lines and entries have to be of one moment. The old amount beside missing lines
    // would mean that the later queries had seen the save.
    EXPECT_EQ(seen->amount, brindes->amount);
    ASSERT_EQ(seen->lines.size(), 1);
    EXPECT_EQ(seen->lines.at(0).entries.size(), brindes->lines.at(0).entries.size());
    // The next read sees the save whole.
    const Register after = RegisterReader::read(selection());
    const Adjustment* now = find(after, QStringLiteral("I"), QStringLiteral("2.02"));
    ASSERT_NE(now, nullptr);
    // The stored value 1 reads back as 100 cents.
    EXPECT_EQ(now->amount, 100);
    EXPECT_TRUE(now->lines.isEmpty());
}

TEST_P(ReaderTest, RefusesWhatIsNotARegisterWithAClearMessage)
{
    // Turns the outcome into text: the message of the refusal, or (lido) when the read succeeds,
    // so a refusal that fails to come shows as a plain mismatch. An exception of another type is
    // not caught here and fails the test.
    const auto message = [](const ecf::RegisterSelection& s) {
        try {
            RegisterReader::read(s);
        } catch (const ecf::ReadError& e) {
            return e.message();
        }
        return QStringLiteral("(lido)");
    };
    EXPECT_EQ(message(selection(QStringLiteral("77"))), QStringLiteral("Empresa 77 não cadastrada."));
    ecf::RegisterSelection s = selection();
    s.year = 0;
    EXPECT_EQ(message(s), QStringLiteral("Ano inválido: 0."));
}

TEST(ReaderFiles, NeverCreatesOrWritesASQLiteFile)
{
    QTemporaryDir dir;
    ecf::RegisterSelection s;
    s.database = dir.filePath(QStringLiteral("absent.db"));
    s.company = QStringLiteral("01");
    s.year = 2025;
    try {
        RegisterReader::read(s);
        ADD_FAILURE() << "read an absent file";
    } catch (const ecf::ReadError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("não existe"))) << e.message().toStdString();
    }
    // By default SQLite creates an absent file when it opens it, so the refusal alone is not
    // enough: the path must still be free afterwards.
    EXPECT_FALSE(QFileInfo::exists(s.database));

    // A file that is not the server's: named as such, left as it was.
    s.database = dir.filePath(QStringLiteral("other.db"));
    // Opening for writing and closing at once leaves a file of zero bytes, which SQLite accepts as
    // an empty database. The refusal therefore has to come from the tables that are not there.
    QFile f(s.database);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    try {
        RegisterReader::read(s);
        ADD_FAILURE() << "read a file without the schema";
    } catch (const ecf::ReadError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível ler o registro")))
            << e.message().toStdString();
    }
    // Creating even one table would have given the file a size.
    EXPECT_EQ(QFileInfo(s.database).size(), 0);
}
