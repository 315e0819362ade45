// Field values: kinds, texts shown and typed, number formats.
#include "dataset_Support.h"

#include <gtest/gtest.h>

using namespace classlib;
using namespace dataset_test;

namespace {

// Checks how field values are converted, stored, shown and typed, along with the number and date
// helpers beneath them. The fixture leaves the set on a newly appended row, because fields refuse
// writes in Browse. Values enter through SetValue and the typed setters, or through SetText as a
// user would type them, and are read back raw or as text. Display and edit texts use the decimal
// comma, while AsString keeps the point. The field getters are public so that the case tables can
// hold pointers to them.
class DataSetFields : public ::testing::Test {
public:
    void SetUp() override
    {
        defineFields(ds);
        ds.CreateDataSet();
        ds.Append();
    }
    TField* name() { return ds.FieldByName(QStringLiteral("NAME")); }
    TField* value() { return ds.FieldByName(QStringLiteral("VALUE")); }
    TField* day() { return ds.FieldByName(QStringLiteral("DAY")); }

    TClientDataSet ds;
};

TEST(FormatFloatTest, PatternsInTheApplicationLocale)
{
    // Halves round away from zero as written in decimal: 2.675 gives 2,68 although its binary
    // value lies slightly below, and -2.5 gives -3. A negative number that rounds to zero loses
    // its sign, so -0.004 is shown as 0,00.
    const struct {
        const char* pattern;
        double value;
        const char* expected;
    } cases[] = {
        {"#,##0.00", 0, "0,00"},
        {"#,##0.00", 1234.5, "1.234,50"},
        {"#,##0.00", -1234.567, "-1.234,57"},
        {"#,##0.00", 1e6, "1.000.000,00"},
        {"#,##0.00", 0.005, "0,01"},
        {"#,##0.00", -0.004, "0,00"},
        {"#,##0.00", 2.675, "2,68"},
        {"#,##0.00", 999.995, "1.000,00"},
        {"0.00", 1234.5, "1234,50"},
        {"#,##0", 1234567.5, "1.234.568"},
        {"0", -2.5, "-3"},
        {"0", 0.4, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + std::to_string(c.value));
        EXPECT_EQ(FormatFloat(QString::fromLatin1(c.pattern), c.value), QString::fromUtf8(c.expected));
    }
}

TEST(DayCountTest, DayZeroIsTheLastDaysOf1899)
{
    EXPECT_EQ(dateToDays(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(dateToDays(QDate(2024, 1, 31)), 45322.0);
    // The whole part is the date and the fraction the time of day: .75 is 18:00, and the date-only
    // conversion drops it.
    EXPECT_EQ(daysToDate(45322.75), QDate(2024, 1, 31));
    EXPECT_EQ(daysToDateTime(45322.75), QDateTime(QDate(2024, 1, 31), QTime(18, 0)));
    EXPECT_DOUBLE_EQ(dateTimeToDays(QDateTime(QDate(2024, 1, 31), QTime(6, 0))), 45322.25);
}

TEST_F(DataSetFields, ValuesAreConvertedToTheFieldKind)
{
    // Each value is brought to the kind of the field on writing: text is cut to ten characters,
    // and dates become day counts, with noon as .5. Empty text stores null in a number field, not
    // zero.
    const struct {
        const char* title;
        TField* (DataSetFields::*field)();
        QVariant written;
        QVariant stored;
    } cases[] = {
        {"text cut to size", &DataSetFields::name, QStringLiteral("ABCDEFGHIJKLMN"), QStringLiteral("ABCDEFGHIJ")},
        {"number into text", &DataSetFields::name, 10.5, QStringLiteral("10.5")},
        {"number from C text", &DataSetFields::value, QStringLiteral("1234.5"), 1234.5},
        {"number from int", &DataSetFields::value, 7, 7.0},
        {"empty text clears a number", &DataSetFields::value, QString(), QVariant()},
        {"date from QDate", &DataSetFields::day, QDate(2024, 1, 31), 45322.0},
        {"date from QDateTime", &DataSetFields::day, QDateTime(QDate(2024, 1, 31), QTime(12, 0)), 45322.5},
        {"date from day count", &DataSetFields::day, 45000.0, 45000.0},
        {"date from text", &DataSetFields::day, QStringLiteral("31/01/2024"), 45322.0},
        {"null", &DataSetFields::name, QVariant(), QVariant()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Calls the getter chosen by the case on this fixture.
        TField* f = (this->*c.field)();
        f->SetValue(c.written);
        EXPECT_EQ(f->Value(), c.stored);
    }
    EXPECT_THROW(value()->SetValue(QStringLiteral("abc")), EDatabaseError);
}

TEST_F(DataSetFields, AsAccessors)
{
    // Nothing has been written yet, so the fields are null. Null reads as empty text or zero; only
    // the invalid QDateTime tells it apart from day zero.
    EXPECT_EQ(name()->AsString(), QString());
    EXPECT_EQ(value()->AsFloat(), 0.0);
    EXPECT_EQ(day()->AsDateTime(), 0.0);
    EXPECT_FALSE(day()->AsQDateTime().isValid());
    const struct {
        double number;
        const char* text;
    } numbers[] = {{12, "12"}, {10.5, "10.5"}, {-0.25, "-0.25"}, {1e6, "1000000"}, {0, "0"}};
    // The text form has no grouping, exponent or trailing zeros: 1e6 becomes 1000000.
    for (const auto& c : numbers) {
        value()->SetAsFloat(c.number);
        EXPECT_EQ(value()->AsString(), QString::fromLatin1(c.text));
    }
    day()->SetAsQDate(QDate(2024, 2, 29));
    EXPECT_EQ(day()->AsString(), QStringLiteral("29/02/2024"));
    // The time appears in the text only when the value has one; the plain date above has none.
    day()->SetAsQDateTime(QDateTime(QDate(2024, 2, 29), QTime(8, 30, 5)));
    EXPECT_EQ(day()->AsString(), QStringLiteral("29/02/2024 08:30:05"));
    name()->SetAsString(QStringLiteral("3.5"));
    EXPECT_EQ(name()->AsFloat(), 3.5);
    name()->SetAsString(QString());
    EXPECT_EQ(name()->AsFloat(), 0.0);
}

TEST_F(DataSetFields, DefaultTexts)
{
    value()->SetAsFloat(1234.5);
    // Without a format the number still gets the decimal comma, but no thousands separator.
    EXPECT_EQ(value()->DisplayText(), QStringLiteral("1234,5"));
    value()->DisplayFormat = QStringLiteral("#,##0.00");
    value()->EditFormat = QStringLiteral("0.00");
    EXPECT_EQ(value()->DisplayText(), QStringLiteral("1.234,50"));
    EXPECT_EQ(value()->EditText(), QStringLiteral("1234,50"));
    day()->SetAsQDate(QDate(2024, 3, 5));
    EXPECT_EQ(day()->DisplayText(), QStringLiteral("05/03/2024"));
    name()->SetAsString(QStringLiteral("Olá"));
    EXPECT_EQ(name()->DisplayText(), QStringLiteral("Olá"));
    // A null value shows as empty text even with a DisplayFormat set, not as 0,00.
    value()->Clear();
    EXPECT_EQ(value()->DisplayText(), QString());
    EXPECT_EQ(value()->Alignment, TAlignment::RightJustify);
    EXPECT_EQ(day()->Alignment, TAlignment::LeftJustify);
}

TEST_F(DataSetFields, TypedTexts)
{
    // A point before a comma separates thousands, so "1.234,50" is 1234.5, but a lone point is the
    // decimal sign, so "12.5" is 12.5. Dates are read day first: 1/2/2024 is 1 February, day
    // 45323, one after 31 January. A two-digit year 24 means 2024, and the ISO form is accepted
    // too.
    const struct {
        TField* (DataSetFields::*field)();
        const char* text;
        QVariant stored;
    } cases[] = {
        {&DataSetFields::value, "1.234,50", 1234.5},
        {&DataSetFields::value, "12,5", 12.5},
        {&DataSetFields::value, "12.5", 12.5},
        {&DataSetFields::value, "", QVariant()},
        {&DataSetFields::day, "31/01/2024", 45322.0},
        {&DataSetFields::day, "1/2/2024", 45323.0},
        {&DataSetFields::day, "01/02/24", 45323.0},
        {&DataSetFields::day, "2024-02-01", 45323.0},
        {&DataSetFields::day, "", QVariant()},
        {&DataSetFields::name, "texto longo demais", QStringLiteral("texto long")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TField* f = (this->*c.field)();
        f->SetText(QString::fromUtf8(c.text));
        EXPECT_EQ(f->Value(), c.stored);
    }
    // A well-formed date that does not exist, such as 31 February, is refused rather than carried
    // over into March.
    const struct {
        TField* (DataSetFields::*field)();
        const char* text;
        const char* message;
    } errors[] = {
        {&DataSetFields::day, "31/02/2024", "'31/02/2024' is not a valid date"},
        {&DataSetFields::day, "amanhã", "'amanhã' is not a valid date"},
        {&DataSetFields::value, "doze", "'doze' is not a valid number"},
    };
    for (const auto& c : errors) {
        SCOPED_TRACE(c.text);
        // Caught by hand because the message is compared, not just the type; it must quote the
        // text exactly as typed.
        try {
            (this->*c.field)()->SetText(QString::fromUtf8(c.text));
            ADD_FAILURE() << "accepted";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
}

TEST_F(DataSetFields, TextHandlersReplaceTheDefaults)
{
    QStringList seen;
    // The handler receives the default text and may overwrite it. It can read other fields of the
    // row, here VALUE, and display tells showing from editing.
    name()->OnGetText = [&](TField* f, QString& text, bool display) {
        seen << text;
        text = (display ? QStringLiteral("show ") : QStringLiteral("edit "))
               + f->DataSet()->FieldByName("VALUE")->AsString();
    };
    // Takes over the storing of typed text, so "abc" arrives in the field as "ABC", which is what
    // both calls in seen then report.
    name()->OnSetText = [&](TField* f, const QString& text) { f->SetAsString(text.toUpper()); };
    name()->SetText(QStringLiteral("abc"));
    value()->SetAsFloat(2);
    EXPECT_EQ(name()->DisplayText(), QStringLiteral("show 2"));
    EXPECT_EQ(name()->EditText(), QStringLiteral("edit 2"));
    EXPECT_EQ(seen, (QStringList{"ABC", "ABC"}));
}

TEST_F(DataSetFields, ChangeEventsFollowEachWrite)
{
    QStringList order;
    EventLog log(ds);
    // OnChange already reads the new value "a", so the write is complete before it runs; the
    // source's DataChange follows it.
    name()->OnChange = [&](TField* f) { order << QStringLiteral("OnChange ") + f->AsString(); };
    log.source.OnDataChange = [&](QObject*, TField* f) { order << QStringLiteral("DataChange ") + f->FieldName(); };
    name()->SetAsString(QStringLiteral("a"));
    EXPECT_TRUE(ds.Modified());
    EXPECT_EQ(order, (QStringList{"OnChange a", "DataChange NAME"}));
    EXPECT_EQ(log.linkRecordChanged, 1);
}

TEST_F(DataSetFields, GridsReadAnyVisibleRow)
{
    ds.SetData(packetOf({row("A", 1), row("B", 2), row("C", 3)}));
    name()->OnGetText = [](TField* f, QString& text, bool) { text += f->DataSet()->FieldByName("VALUE")->AsString(); };
    QStringList painted;
    for (int r = 0; r < ds.RecordCount(); ++r) {
        // Row indexes start at 0 here, unlike RecNo. While the callback runs, all fields read from
        // that row, so the handler pairs each NAME with its own VALUE, as in "B2". The current
        // record is the same afterwards.
        ds.withVisibleRow(r, [&] { painted << name()->DisplayText(); });
    }
    EXPECT_EQ(painted, (QStringList{"A1", "B2", "C3"}));
    EXPECT_EQ(ds.RecNo(), 1);
    ds.SetRecNo(2);
    ds.Edit();
    name()->SetAsString(QStringLiteral("b"));
    // Index 1 is the row being edited, so it shows the unposted buffer, while index 0 shows its
    // stored value. The visit to another row must not disturb the edit, as the last check
    // confirms.
    ds.withVisibleRow(1, [&] { EXPECT_EQ(name()->AsString(), QStringLiteral("b")); });
    ds.withVisibleRow(0, [&] { EXPECT_EQ(name()->AsString(), QStringLiteral("A")); });
    EXPECT_EQ(name()->AsString(), QStringLiteral("b"));
}

} // namespace
