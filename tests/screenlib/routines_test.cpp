/*
 * Checks the small helper routines behind the screens, most of them with a table of inputs and
 * expected results run through one loop. The date tests share a fixture holding one open dataset
 * row, and write its field through DateSetText. Host settings are static and reach the code
 * through free functions such as DBPict, so a test that depends on them resets them first, and one
 * that changes them resets them again at its end. Tests that raise message boxes open a dialogs
 * scope and announce each box before the call that shows it.
 */
#include "ClientDataSet.h"
#include "HostSettings.h"
#include "Routines.h"
#include "ScreenDriver.h"
#include "TMessages.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using classlib::TFieldType;

TEST(TMessagesTest, TextAfterTheFirstBarOfTheKeysLine)
{
    TMessages msg;
    // EMPR_DEV stands before EMPR on purpose: a lookup that compared only the start of a line
    // would answer EMPR with the text of EMPR_DEV. Only the first bar separates, so
    // "EMPR|Empresa|com barra" gives "Empresa|com barra".
    msg.SetLines({"EMPR_DEV|Empresa deve ser informada.", "EMPR|Empresa|com barra", "MULTI|Linha 1\r\nLinha 2"});
    msg.AddLine("EMPR_DEV|repetida");
    struct Case {
        const char* key;
        QString expected;
    } cases[] = {
        {"EMPR_DEV", QStringLiteral("Empresa deve ser informada.")}, // first line of the key wins
        {"EMPR", QStringLiteral("Empresa|com barra")},               // key must be followed by the bar
        {"MULTI", QStringLiteral("Linha 1\r\nLinha 2")},
        {"NADA", QString()},
        {"EMP", QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(msg.Msg(c.key), c.expected) << c.key;
    }
}

TEST(RoutinesTest, AjustaPadsTrimmedCodeWithZeros)
{
    // Blanks are trimmed before the width is counted, so " 1 " becomes "1" and then "01". The
    // width is a minimum: "123" at width 2 comes back uncut, and an empty code becomes all zeros.
    struct Case {
        const char* code;
        int width;
        const char* expected;
    } cases[] = {{"1", 2, "01"}, {" 1 ", 2, "01"}, {"01", 2, "01"}, {"", 2, "00"}, {"123", 2, "123"}, {"7", 4, "0007"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Ajusta(c.code, c.width), QString::fromUtf8(c.expected)) << c.code;
    }
}

TEST(RoutinesTest, RoundDecRoundsDecimalHalvesAwayFromZero)
{
    // Many decimal halves have no exact double. 1.005 is stored slightly below its value, so
    // multiplying by 100 and rounding would give 1.00 instead of 1.01. 0.125 is exact and tells
    // half away from zero (0.13) from half to even (0.12).
    struct Case {
        double value;
        int places;
        double expected;
    } cases[] = {
        {10.005, 2, 10.01}, {-10.005, 2, -10.01}, {1.005, 2, 1.01}, {2.675, 2, 2.68},    {0.125, 2, 0.13},
        {10.004, 2, 10.0},  {1234.5, 0, 1235.0},  {-0.5, 0, -1.0},  {1.23456, 3, 1.235}, {99.995, 2, 100.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(RoundDec(c.value, c.places), c.expected) << c.value << " at " << c.places;
    }
}

TEST(RoutinesTest, EmptyStringTreatsBlankAndEmptyMaskTextAsEmpty)
{
    // Blanks and the mask's literals and placeholders count as nothing typed, but a single digit
    // or letter makes the text non-empty, even "0".
    struct Case {
        QString text;
        bool empty;
    } cases[] = {
        {"", true},   {"   ", true},  {"  /  /    ", true},  {"__/__/____", true},     {" . . .  .    ", true},
        {"0", false}, {" a ", false}, {"01/01/2026", false}, {"1.1.1.01.0001", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EmptyString(c.text), c.empty) << c.text.toStdString();
    }
}

class DateSetTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.AddField("DTLANCAMENT", TFieldType::DateTime);
        ds.CreateDataSet();
        // The row stays in insert state for the whole test and is never posted, so the field can
        // be written and read back directly.
        ds.Insert();
        field = ds.FieldByName("DTLANCAMENT");
    }
    classlib::TClientDataSet ds;
    classlib::TField* field = nullptr;
};

TEST_F(DateSetTextTest, StoresTypedDateAndClearsOnEmptyMask)
{
    DateSetText(field, "31/03/2026");
    EXPECT_EQ(classlib::daysToDate(field->AsDateTime()), QDate(2026, 3, 31));
    DateSetText(field, "  /  /    ");
    EXPECT_TRUE(field->IsNull());
}

TEST_F(DateSetTextTest, InvalidDateRaisesAndKeepsTheValue)
{
    // A valid date goes in first, so the check after each refused text can tell a kept value from
    // a cleared one.
    DateSetText(field, "01/02/2026");
    for (const QString& text :
         {QStringLiteral("31/02/2026"), QStringLiteral("12/13/2026"), QStringLiteral("1a/02/2026")}) {
        try {
            DateSetText(field, text);
            // ADD_FAILURE does not leave the test as FAIL would, so the remaining texts are still
            // tried.
            ADD_FAILURE() << "accepted " << text.toStdString();
        } catch (const classlib::Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("'%1' não é uma data válida.").arg(text));
        }
        EXPECT_EQ(classlib::daysToDate(field->AsDateTime()), QDate(2026, 2, 1));
    }
}

TEST(RoutinesTest, ValidExAcceptsOnlyCodesFillingTheWholePicture)
{
    // The cases rely on the default picture of code 2, "9.9.9.99.9999;1;_", which an earlier test
    // in the same process may have replaced.
    HostSettings::reset();
    struct Case {
        QString code;
        bool fits;
        QString normalized;
    } cases[] = {
        {"1.1.1.01.0001", true, "1.1.1.01.0001"},
        {"111010001", true, "1.1.1.01.0001"}, // typed without the literals
        {"1.1.1.01.000_", false, {}},         // a position left empty
        {"1.1.1.01", false, {}},              // too short
        {"1.1.1.01.00011", false, {}},        // too long
        {"1.1.A.01.0001", false, {}},         // a letter in a digit position
        {"1-1-1-01-0001", false, {}},         // wrong literals
        {"", false, {}},
    };
    for (const auto& c : cases) {
        // ValidEx takes the code by reference and rewrites an accepted one with its literals, so
        // each case works on a copy and can still compare with the original.
        QString code = c.code;
        if (c.fits) {
            EXPECT_NO_THROW(ValidEx(nullptr, 2, code, {1}, QString(), true)) << c.code.toStdString();
            EXPECT_EQ(code, c.normalized);
        } else {
            // The last argument picks how a refusal is reported: true raises an exception, false
            // only returns false. The code must stay untouched either way.
            EXPECT_THROW(ValidEx(nullptr, 2, code, {1}, QString(), true), classlib::Exception) << c.code.toStdString();
            EXPECT_FALSE(ValidEx(nullptr, 2, code, {1}, QString(), false));
            EXPECT_EQ(code, c.code) << "a refused code is left as it was";
        }
    }
}

TEST(RoutinesTest, ValidExFollowsTheConfiguredPicture)
{
    HostSettings::reset();
    // With 99.999 the five digits 12345 become "12.345", and the code that fits the default
    // picture is now refused.
    HostSettings::setDBPict(2, "99.999;1;_");
    QString code = "12345";
    EXPECT_TRUE(ValidEx(nullptr, 2, code, {1}, QString(), true));
    EXPECT_EQ(code, "12.345");
    QString wrong = "1.1.1.01.0001";
    EXPECT_THROW(ValidEx(nullptr, 2, wrong, {1}, QString(), true), classlib::Exception);
    // The settings outlive this test, so the changed picture is taken back before another test
    // reads it.
    HostSettings::reset();
}

TEST(RoutinesTest, MensErroShowsTheTextAndAbortsOnlyWhenAsked)
{
    testsupport::ScreenDriver::DialogsScope dialogs;
    dialogs->expectError("Empresa deve ser informada.");
    EXPECT_THROW(MensErro("Empresa deve ser informada."), classlib::EAbort);
    dialogs->expectError("aviso");
    // With false the box is still shown, but the caller goes on instead of being aborted.
    EXPECT_NO_THROW(MensErro("aviso", false));
    EXPECT_TRUE(dialogs->unexpected().isEmpty());
    EXPECT_TRUE(dialogs->pending().isEmpty());
}

TEST(RoutinesTest, CheckResultServPassesValuesAndRefusesErrorMarkers)
{
    testsupport::ScreenDriver::DialogsScope dialogs;
    // A list of two nulls is still an ordinary answer: it must come back unchanged and not be
    // taken for a failure.
    const QVariantList pair{QVariant(), QVariant()};
    EXPECT_EQ(CheckResultServ(pair, true, 0), QVariant(pair));
    EXPECT_EQ(CheckResultServ(true, true, 0), QVariant(true));
    dialogs->expectError("Lançamento inexistente.");
    // A map with the key "$error" marks a failed call. Its text is shown as an error box and the
    // caller is then aborted.
    EXPECT_THROW(CheckResultServ(QVariantMap{{"$error", "Lançamento inexistente."}}, true, 0), classlib::EAbort);
    EXPECT_TRUE(dialogs->unexpected().isEmpty());
}

TEST(HostSettingsTest, DefaultsAndIniValues)
{
    HostSettings::reset();
    EXPECT_EQ(EmprProc(), "01");
    EXPECT_EQ(WebURL(), "127.0.0.1");
    EXPECT_EQ(WebPort(), 21150);
    EXPECT_EQ(DateMask(), "!99/99/9999;1;_");
    EXPECT_EQ(DBPict(2), "9.9.9.99.9999;1;_");

    QTemporaryDir dir;
    const QString ini = dir.filePath("host.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[General]\nEmprProc=02\nWebURL=10.0.0.5\nWebPort=4000\n");
    // Closing writes out the buffered text; before that, load could read an empty or partial file.
    f.close();
    HostSettings::load(ini);
    EXPECT_EQ(EmprProc(), "02");
    EXPECT_EQ(WebURL(), "10.0.0.5");
    EXPECT_EQ(WebPort(), 4000);
    // The file does not name the date mask, so the default stays in force after loading.
    EXPECT_EQ(DateMask(), "!99/99/9999;1;_");
    HostSettings::reset();
}
