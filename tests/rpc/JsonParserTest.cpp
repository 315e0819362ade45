// The strict reader of the wire: what it takes, what it refuses and the words of each refusal.
#include "JsonParser.h"
#include "WireValue.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// One rejected input; problem is only a part of the expected message, so the parser may add detail
// around it.
struct Refused {
    const char* name;
    QByteArray text;
    const char* problem;
};

TEST(JsonParser, RefusesWhatIsNotStrictJsonNamingTheProblem)
{
    const std::vector<Refused> cases = {
        {"invalid UTF-8", "[\"\xC3\x28\"]", "invalid UTF-8 string"},
        {"UTF-8 of a surrogate", "[\"\xED\xA0\x80\"]", "invalid UTF-8 string"},
        {"overlong form", "[\"\xC0\xAF\"]", "invalid UTF-8 string"},
        {"number beyond double", "[1e400]", "illegal number"},
        {"negative beyond double", "[-1e400]", "illegal number"},
        {"leading zero", "[01]", "illegal number"},
        {"bare control character", "[\"a\tb\"]", "illegal value"},
        {"bad escape", R"(["\x41"])", "illegal escape sequence"},
        {"escaped lone surrogate", R"(["\ud800x"])", "illegal escape sequence"},
        {"unterminated string", R"(["abc)", "unterminated string"},
        {"NaN", "[NaN]", "out of place"},
        {"trailing garbage", "[1] x", "out of place"},
        {"empty", "", "illegal value"},
        {"nesting over the limit", QByteArray(513, '[') + QByteArray(513, ']'), "too deeply nested document"},
    };
    // One parser serves all the cases, so a refusal must not spoil the parse that follows it.
    rpc::JsonParser parser;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        simdjson::dom::element root;
        QString problem;
        EXPECT_FALSE(parser.parse(c.text, &root, &problem));
        EXPECT_TRUE(problem.contains(QLatin1String(c.problem))) << problem.toStdString();
    }
}

TEST(JsonParser, ReadsNumbersTextsAndMembersAsJsonMeansThem)
{
    // In simdjson an element refers to its parser's document, so each root is examined before the
    // parser is used again.
    rpc::JsonParser parser;
    simdjson::dom::element root;
    QString problem;
    ASSERT_TRUE(parser.parse(
        R"([123456789012345678901234567890,-0.0,1e-400,18446744073709551615,"\u0000\ud83d\ude00"])", &root, &problem))
        << problem.toStdString();
    const QVariantList values = rpc::wire::read(root).toList();
    ASSERT_EQ(values.size(), 5);
    EXPECT_EQ(values.at(0).toDouble(), 123456789012345678901234567890.0); // longer than 64 bits: the nearest double
    // -0.0 compares equal to 0.0, so only the sign bit shows that the minus survived.
    EXPECT_TRUE(std::signbit(values.at(1).toDouble()));
    // Too small for a double, 1e-400 becomes zero and is accepted, whereas 1e400 is refused.
    EXPECT_EQ(values.at(2).toDouble(), 0.0);
    EXPECT_EQ(values.at(3).toDouble(), 18446744073709551615.0);
    // The zero character is built from a QChar because a C string would end there; the surrogate
    // pair joins into one code point, four bytes in UTF-8.
    EXPECT_EQ(values.at(4).toString(), QString(QChar(0)) + QString::fromUtf8("\xF0\x9F\x98\x80"));

    ASSERT_TRUE(parser.parse(R"({"a":1,"b":2,"a":3})", &root, &problem));
    const rpc::JsonMembers members = rpc::membersOf(root);
    ASSERT_EQ(members.size(), 2); // a repeated name keeps its last value
    // The repeated "a" holds the first place in the list although its value, 3, comes from the
    // last occurrence.
    EXPECT_EQ(members.at(0).key, "a");
    EXPECT_EQ(members.at(0).value.get_int64().value_unsafe(), 3);

    // 512 levels are the deepest accepted; the refusal cases hold the other side of the limit with
    // 513.
    ASSERT_TRUE(parser.parse(QByteArray(512, '[') + QByteArray(512, ']'), &root, &problem)) << problem.toStdString();
}

} // namespace
