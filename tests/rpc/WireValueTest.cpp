// Every value kind through the wire codec, with its exact spelling on the wire.
#include "DataPacket.h"
#include "RpcError.h"
#include "WireText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using classlib::TDataPacket;
using classlib::TDelta;
using classlib::TDeltaRow;
using classlib::TFieldDef;
using classlib::TFieldDefs;
using classlib::TFieldType;
using classlib::TRow;

using testsupport::fromWireText;
using testsupport::wireText;

namespace {

// The text wrapped in [ ] with object members in name order, as the table below spells it.
QByteArray spelling(const QByteArray& text)
{
    QJsonParseError err;
    // The brackets make a bare value such as 7 a JSON array, so every kind parses as a document.
    // Parsing and writing again sorts the members and drops spacing, so neither affects the
    // comparison.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "]", &err);
    EXPECT_EQ(err.error, QJsonParseError::NoError) << text.constData();
    return doc.toJson(QJsonDocument::Compact);
}

// The columns shared by the packet and delta cases. Size 0 stands for no size: the expected text
// has a "size" member only for the two string columns.
TFieldDefs lancFields()
{
    return {{QStringLiteral("CDEMPRESA"), TFieldType::String, 2},
            {QStringLiteral("DTLANCAMENT"), TFieldType::DateTime, 0},
            {QStringLiteral("VRLANCAMENT"), TFieldType::Float, 0},
            {QStringLiteral("DSHISTORICO"), TFieldType::String, 100}};
}

// Datetime cells in rows hold a day count, with the time of day as its fraction, rather than a
// QDate.
double days(int y, int m, int d)
{
    return classlib::dateToDays(QDate(y, m, d));
}

// One case of the table: encoding input must give json, and decoding that text must give decoded.
// The two values differ where the wire has fewer kinds than QVariant: int 7 comes back as 7.0, an
// invalid date as null.
struct RoundTrip {
    const char* name;
    QVariant input;
    QVariant decoded; // what the other side gets back
    QByteArray json;  // compact wire text, wrapped in [ ]
};

std::vector<RoundTrip> roundTrips()
{
    const QString fieldsJson =
        QStringLiteral(R"([{"name":"CDEMPRESA","size":2,"type":"string"},{"name":"DTLANCAMENT","type":"datetime"},)"
                       R"({"name":"VRLANCAMENT","type":"float"},{"name":"DSHISTORICO","size":100,"type":"string"}])");
    // A whole day count is written in the short form, "2026-03-31", with no time part.
    const TRow full{QStringLiteral("01"), days(2026, 3, 31), 1500.0, QStringLiteral("Adição de provisão — ç")};
    const TRow nulls{QVariant(), QVariant(), QVariant(), QVariant()};
    // The added 0.5 is half a day, so this cell is written as "2026-12-31T12:00:00.000". The null
    // QString in the last column is written as "", unlike an invalid QVariant, which is written as
    // null.
    const TRow noon{QStringLiteral("02"), days(2026, 12, 31) + 0.5, -0.01, QString()};
    const TDataPacket packet(lancFields(), {full, nulls, noon});
    // Each row is given as op, old, new. An insert has no old row and a delete no new one, and the
    // expected text leaves that member out. The deleted row of four nulls is still a row and is
    // written in full.
    const TDelta delta(lancFields(),
                       {TDeltaRow{TDeltaRow::Op::Insert, {}, full}, TDeltaRow{TDeltaRow::Op::Update, full, noon},
                        TDeltaRow{TDeltaRow::Op::Delete, nulls, {}}});
    // Non-zero milliseconds show that the wire keeps them; a time of exactly midnight would take
    // the date form instead.
    const QDateTime withTime(QDate(2026, 3, 31), QTime(14, 5, 9, 123));

    return {
        {"string", QStringLiteral("Exclusão"), QStringLiteral("Exclusão"), "[\"Exclusão\"]"},
        {"empty string", QString(""), QString(""), "[\"\"]"},
        {"int decodes as double", 7, 7.0, "[7]"},
        {"double", 1234.5, 1234.5, "[1234.5]"},
        {"negative double", -0.25, -0.25, "[-0.25]"},
        {"bool", true, true, "[true]"},
        {"null", QVariant(), QVariant(), "[null]"},
        {"invalid date is null", QDate(), QVariant(), "[null]"},
        {"list", QVariantList{QStringLiteral("a"), 1.0, QVariant(), false},
         QVariantList{QStringLiteral("a"), 1.0, QVariant(), false}, "[[\"a\",1,null,false]]"},
        {"date", QDate(2026, 1, 1), QDate(2026, 1, 1), "[{\"$date\":\"2026-01-01\"}]"},
        {"midnight date-time takes the date form", QDateTime(QDate(2026, 3, 31), QTime(0, 0)), QDate(2026, 3, 31),
         "[{\"$date\":\"2026-03-31\"}]"},
        {"date-time", withTime, withTime, "[{\"$date\":\"2026-03-31T14:05:09.123\"}]"},
        {"nested list with a date", QVariantList{QVariantList{QDate(2026, 2, 28)}},
         QVariantList{QVariantList{QDate(2026, 2, 28)}}, "[[[{\"$date\":\"2026-02-28\"}]]]"},
        {"packet with nulls, accents and a time", QVariant::fromValue(packet), QVariant::fromValue(packet),
         (QStringLiteral(R"([{"$packet":{"fields":)") + fieldsJson
          + QStringLiteral(R"(,"rows":[["01","2026-03-31",1500,"Adição de provisão — ç"],[null,null,null,null],)"
                           R"(["02","2026-12-31T12:00:00.000",-0.01,""]]}}])"))
             .toUtf8()},
        {"empty packet", QVariant::fromValue(TDataPacket(lancFields())), QVariant::fromValue(TDataPacket(lancFields())),
         (QStringLiteral(R"([{"$packet":{"fields":)") + fieldsJson + QStringLiteral(R"(,"rows":[]}}])")).toUtf8()},
        {"delta with each op", QVariant::fromValue(delta), QVariant::fromValue(delta),
         (QStringLiteral(R"([{"$delta":{"fields":)") + fieldsJson
          + QStringLiteral(
              R"(,"rows":[{"new":["01","2026-03-31",1500,"Adição de provisão — ç"],"op":"insert"},)"
              R"({"new":["02","2026-12-31T12:00:00.000",-0.01,""],"old":["01","2026-03-31",1500,"Adição de provisão — ç"],"op":"update"},)"
              R"({"old":[null,null,null,null],"op":"delete"}]}}])"))
             .toUtf8()},
    };
}

// Checks both directions for each case: the spelling of the encoded text, then the type and value
// decoded from that same text.
TEST(WireValue, RoundTripsEveryKindWithItsWireSpelling)
{
    for (const auto& c : roundTrips()) {
        SCOPED_TRACE(c.name);
        const QByteArray encoded = wireText(c.input);
        EXPECT_EQ(QString::fromUtf8(spelling(encoded)), QString::fromUtf8(c.json));
        const QVariant back = fromWireText(encoded);
        // QVariant compares numbers across types, so 7 and 7.0 count as equal; only the type check
        // shows that an int came back as a double.
        EXPECT_EQ(back.metaType(), c.decoded.metaType());
        EXPECT_EQ(back, c.decoded);
    }
}

// Text that JSON must escape survives the trip, in plain values and in rows.
TEST(WireValue, KeepsEveryCharacterOfAText)
{
    // Covers quotes, backslash and slash, control characters with and without a short JSON escape,
    // accents, an emoji that takes two UTF-16 units, and a null string, which compares equal to an
    // empty one.
    const QString texts[] = {
        QStringLiteral("aspas \" e barra \\ e /"),
        QStringLiteral("linha\nnova\r\ttab\b\f"),
        QString(QChar(0x01)) + QChar(0x1F) + QChar(0x7F),
        QStringLiteral("Exceção — € 😀"),
        QString(),
    };
    for (const QString& t : texts) {
        SCOPED_TRACE(t.toStdString());
        const QByteArray encoded = wireText(t);
        // The second text contains a line feed, which must leave as an escape and not as a raw
        // byte.
        EXPECT_FALSE(encoded.contains('\n'));
        EXPECT_EQ(fromWireText(encoded).toString(), t);

        // The same text travels again as a cell of a one-column packet, in two rows, and the whole
        // packet is compared.
        const TDataPacket packet({{QStringLiteral("T"), TFieldType::String, 100}}, {{t}, {t}});
        const QVariant back = fromWireText(wireText(QVariant::fromValue(packet)));
        EXPECT_EQ(back.value<TDataPacket>(), packet);
    }
}

TEST(WireValue, KeepsNumbersExactly)
{
    // Values that lose digits under a short decimal format: 1/3 needs 17 significant digits, and
    // 1.7976931348623157e308 is the largest finite double. The literal 9007199254740993.0 is 2^53
    // + 1, which a double cannot hold, so the value sent is already 9007199254740992.
    const double numbers[] = {0.1,  1.0 / 3.0, -1234567.891,   1e-300, 1.7976931348623157e308, 9007199254740993.0,
                              1e15, -0.0,      123456789012.34};
    for (double d : numbers) {
        SCOPED_TRACE(d);
        const QVariant back = fromWireText(wireText(d));
        // EXPECT_EQ is deliberate here: EXPECT_DOUBLE_EQ would accept a neighbouring double and
        // hide a lost last digit.
        EXPECT_EQ(back.toDouble(), d);
    }
}

// Fixes day zero of the count at 1899-12-30 and shows that a time is accepted with or without
// milliseconds.
TEST(WireValue, DecodesPacketDatesAsDayCounts)
{
    const QVariant v = fromWireText(
        R"({"$packet":{"fields":[{"name":"DT","type":"datetime"}],"rows":[["1899-12-30"],["2026-01-01T06:00:00.000"],["2026-01-01T06:00:00"]]}})");
    const auto p = v.value<TDataPacket>();
    // Stops the test here if the packet did not decode to three rows, since the lines below index
    // into them.
    ASSERT_EQ(p.rows().size(), 3);
    EXPECT_DOUBLE_EQ(p.rows()[0][0].toDouble(), 0.0);
    // 06:00 is 6 of 24 hours, hence a fraction of 0.25.
    EXPECT_DOUBLE_EQ(p.rows()[1][0].toDouble(), days(2026, 1, 1) + 0.25);
    EXPECT_DOUBLE_EQ(p.rows()[2][0].toDouble(), days(2026, 1, 1) + 0.25);
}

// A text the decoder must refuse, with the name that SCOPED_TRACE prints when it does not.
struct Malformed {
    const char* name;
    QByteArray json;
};

// Each text is well-formed JSON, so the refusal has to come from the rules for values and not from
// the JSON parser.
TEST(WireValue, RefusesMalformedValuesAsInvalidParams)
{
    // Three columns: string, float, datetime. A row such as ["01",1.5,null] fits them, and the bad
    // rows below depart from that shape in length, cell type or container.
    const QByteArray f =
        R"("fields":[{"name":"A","type":"string","size":2},{"name":"V","type":"float"},{"name":"D","type":"datetime"}])";
    // Two rules are easy to miss here. Field names are compared without regard to case, so "A" and
    // "a" are duplicates. Datetime cells take a bare string, so the {"$date":...} object used for
    // plain values is refused inside a row.
    const std::vector<Malformed> cases = {
        {"unknown object", R"({"foo":1})"},
        {"empty object", R"({})"},
        {"date with another member", R"({"$date":"2026-01-01","x":1})"},
        {"date not a string", R"({"$date":20260101})"},
        {"date in another spelling", R"({"$date":"31/03/2026"})"},
        {"impossible date", R"({"$date":"2026-02-30"})"},
        {"month 13", R"({"$date":"2026-13-01"})"},
        {"date with a zone", R"({"$date":"2026-01-01T10:00:00.000Z"})"},
        {"packet not an object", R"({"$packet":[]})"},
        {"packet without rows", R"({"$packet":{"fields":[]}})"},
        {"packet without fields", R"({"$packet":{"rows":[]}})"},
        {"packet with an extra member", "{\"$packet\":{" + f + R"(,"rows":[],"x":0}})"},
        {"unknown field type", R"({"$packet":{"fields":[{"name":"A","type":"integer"}],"rows":[]}})"},
        {"field without name", R"({"$packet":{"fields":[{"type":"float"}],"rows":[]}})"},
        {"field with empty name", R"({"$packet":{"fields":[{"name":"","type":"float"}],"rows":[]}})"},
        {"duplicate field",
         R"({"$packet":{"fields":[{"name":"A","type":"float"},{"name":"a","type":"float"}],"rows":[]}})"},
        {"negative size", R"({"$packet":{"fields":[{"name":"A","type":"string","size":-1}],"rows":[]}})"},
        {"fractional size", R"({"$packet":{"fields":[{"name":"A","type":"string","size":1.5}],"rows":[]}})"},
        {"row too short", "{\"$packet\":{" + f + R"(,"rows":[["01",1]]}})"},
        {"row too long", "{\"$packet\":{" + f + R"(,"rows":[["01",1,null,null]]}})"},
        {"row not an array", "{\"$packet\":{" + f + R"(,"rows":[{"A":"01"}]}})"},
        {"text in a float column", "{\"$packet\":{" + f + R"(,"rows":[["01","1.5",null]]}})"},
        {"number in a string column", "{\"$packet\":{" + f + R"(,"rows":[[1,1.5,null]]}})"},
        {"number in a datetime column", "{\"$packet\":{" + f + R"(,"rows":[["01",1.5,46000]]}})"},
        {"bad text in a datetime column", "{\"$packet\":{" + f + R"(,"rows":[["01",1.5,"ontem"]]}})"},
        {"tagged date in a row", "{\"$packet\":{" + f + R"(,"rows":[["01",1.5,{"$date":"2026-01-01"}]]}})"},
        {"unknown delta op", "{\"$delta\":{" + f + R"(,"rows":[{"op":"upsert","new":["01",1,null]}]}})"},
        {"delta row without op", "{\"$delta\":{" + f + R"(,"rows":[{"new":["01",1,null]}]}})"},
        {"update without old", "{\"$delta\":{" + f + R"(,"rows":[{"op":"update","new":["01",1,null]}]}})"},
        {"insert with old",
         "{\"$delta\":{" + f + R"(,"rows":[{"op":"insert","old":["01",1,null],"new":["01",1,null]}]}})"},
        {"delete row of wrong length", "{\"$delta\":{" + f + R"(,"rows":[{"op":"delete","old":["01"]}]}})"},
        {"delta row not an object", "{\"$delta\":{" + f + R"(,"rows":[["01",1,null]]}})"},
        {"malformed value inside a list", R"([1,{"$date":"x"}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            fromWireText(c.json);
            // Reached only when decoding did not throw. It records the failure and lets the loop
            // go on to the remaining cases.
            ADD_FAILURE() << "accepted: " << c.json.constData();
        } catch (const rpc::RpcError& e) {
            EXPECT_EQ(e.code(), rpc::InvalidParams);
            EXPECT_FALSE(e.Message().isEmpty());
        }
    }
}

TEST(WireValue, RefusesValuesTheProtocolCannotCarry)
{
    // NaN and infinity have no JSON spelling. The packets with a wrong cell type or row length are
    // built here, outside EXPECT_THROW, so the constructor must let them through and the encoder
    // must refuse them.
    const std::vector<std::pair<const char*, QVariant>> cases = {
        {"map", QVariantMap{{QStringLiteral("a"), 1}}},
        {"not a number", std::numeric_limits<double>::quiet_NaN()},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"text in a float column",
         QVariant::fromValue(TDataPacket({{QStringLiteral("V"), TFieldType::Float, 0}}, {{QStringLiteral("x")}}))},
        {"row of wrong length",
         QVariant::fromValue(TDataPacket({{QStringLiteral("V"), TFieldType::Float, 0}}, {{1.0, 2.0}}))},
        // Strict readers refuse the escape of a lone surrogate, so it is refused before sending.
        {"lone surrogate", QString(QChar(0xD800)) + QStringLiteral("x")},
        {"lone surrogate in a row",
         QVariant::fromValue(TDataPacket({{QStringLiteral("T"), TFieldType::String, 5}}, {{QString(QChar(0xDC00))}}))},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        // Encoding has to fail on the sending side, before any text exists; only the exception
        // type is checked, not its code.
        EXPECT_THROW(wireText(value), rpc::RpcError);
    }
}

} // namespace
