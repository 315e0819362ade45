// The line format and the character set of the standard-table import files. A rule of the file:
// the reader is called directly; adjustments_ImportDialog imports through the dialog.
#include "ImportFile.h"
#include "ImportLineReader.h"

#include <gtest/gtest.h>

namespace {

// The defaults let a refused line give just its name, its text and false, because CutsTheLine does
// not look at the other members in that case.
struct LineCase {
    const char* name = "";
    QString line = {};
    bool wellFormed = false;
    QString codigo = {};
    QString descricao = {};
    QVariant inicio = {};
    QVariant fim = {};
    QString formula = {};
    QString tipo = {};
};

QString rep(QChar c, int n)
{
    return QString(n, c);
}

class ImportLineFormat : public ::testing::TestWithParam<LineCase> {};

TEST_P(ImportLineFormat, CutsTheLine)
{
    const LineCase& c = GetParam();
    ImportLine out;
    // One call both judges the line and fills out, so the verdict has to be checked before any of
    // the cut fields.
    ASSERT_EQ(ImportLineReader::isWellFormed(c.line, out), c.wellFormed);
    if (!c.wellFormed) {
        return;
    }
    EXPECT_EQ(out.cdLancamento, c.codigo);
    EXPECT_EQ(out.dsLancamento, c.descricao);
    EXPECT_EQ(out.dtInicio, c.inicio);
    EXPECT_EQ(out.dtFim, c.fim);
    EXPECT_EQ(out.dsFormula, c.formula);
    EXPECT_EQ(out.idTipoLanc, c.tipo);
}

// An invalid QVariant is what a blank date must come back as. A date that is present comes back as
// text with slashes.
const QVariant null;

// Counting from 0, fields 0 to 3 are code, description, start and end, 4 to 7 are skipped, 8 is
// the formula and 9 the type. Dates are cut by position and not checked: 01012014 becomes
// 01/01/2014, and a lone "D" becomes "D//". A leading bar makes field 0 empty and moves the rest
// up by one, so "F" lands in the type. Nothing is trimmed, so " E" gives a type of one space. Text
// that is too long is cut, not refused: 11 digits of code become 10.
INSTANTIATE_TEST_SUITE_P(
    Format, ImportLineFormat,
    ::testing::Values(LineCase{"NineBars", u"93.01|Provisões|01012014||x|y|z|w|F1|A"_qs, true, "93.01", u"Provisões"_qs,
                               "01/01/2014", null, "F1", "A"},
                      LineCase{"NineBarsNothingAfter", "1|D|||||||F|", true, "1", "D", null, null, "F", ""},
                      LineCase{"MoreThanNineBars", "1|D|||||||F|Exx|yy|zz", true, "1", "D", null, null, "F", "E"},
                      LineCase{"LeadingBarShifts", "|1|D|||||||F|P", true, "", "1", QVariant("D//"), null, "", "F"},
                      LineCase{"LastDayOfYear", "1|D||31122026|||||F|L", true, "1", "D", null, "31/12/2026", "F", "L"},
                      LineCase{"BlankDateIsNull", "1|D|   |  |||||F|R", true, "1", "D", null, null, "F", "R"},
                      LineCase{"SpacesKept", " 1 | D ||||||| F | E", true, " 1 ", " D ", null, null, " F ", " "},
                      LineCase{"CutLengths", "12345678901|" + rep('d', 350) + "|||||||" + rep('f', 250) + "|A", true,
                               "1234567890", rep('d', 300), null, null, rep('f', 200), "A"},
                      LineCase{"EightBars", "1|D|||||||F", false}, LineCase{"EmptyLine", "", false},
                      LineCase{"NoBars", "1 Descricao A", false}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// The result is the number of bars plus one: two bars give 3, and an empty line still gives 1. The
// nine bars a well-formed line needs therefore give 10.
TEST(ImportLineReader, CountsOneForEachFieldFollowedByABar)
{
    ImportLine out;
    EXPECT_EQ(ImportLineReader::read("a|b|c", out), 3);
    EXPECT_EQ(ImportLineReader::read("", out), 1);
    EXPECT_EQ(ImportLineReader::read("|||||||||", out), 10);
}

struct FileCase {
    const char* name;
    QByteArray bytes;
    QStringList rows;
};

class ImportFileLines : public ::testing::TestWithParam<FileCase> {};

// rowCount() and row() leave out the header, so row(0) is the second line of the file. lines(),
// used further down, still has the header at index 0.
TEST_P(ImportFileLines, SplitsRowsAfterTheHeader)
{
    const FileCase& c = GetParam();
    ImportFile f;
    ASSERT_TRUE(f.loadBytes(c.bytes));
    QStringList rows;
    for (qsizetype i = 0; i < f.rowCount(); ++i) {
        rows << f.row(i);
    }
    EXPECT_EQ(rows, c.rows);
}

// CR LF is one break, and so is a CR or an LF alone, even when a file mixes them. LF followed by
// CR is two, with a blank row between. A break at the very end closes the last row and opens no
// new one, so only a second one there gives a blank row.
INSTANTIATE_TEST_SUITE_P(Lines, ImportFileLines,
                         ::testing::Values(FileCase{"Empty", "", {}}, FileCase{"HeaderOnly", "H\n", {}},
                                           FileCase{"HeaderNoBreak", "H", {}},
                                           FileCase{"FinalBreakIsNoRow", "H\na\nb\n", {"a", "b"}},
                                           FileCase{"SecondFinalBreakIsBlankRow", "H\na\n\n", {"a", ""}},
                                           FileCase{"BlankInTheMiddle", "H\na\n\nb", {"a", "", "b"}},
                                           FileCase{"CrLf", "H\r\na\r\nb\r\n", {"a", "b"}},
                                           FileCase{"CrAlone", "H\ra\rb\r", {"a", "b"}},
                                           FileCase{"CrAloneBlankRow", "H\ra\r\rb", {"a", "", "b"}},
                                           FileCase{"MixedEnds", "H\r\na\rb\nc\r\n", {"a", "b", "c"}},
                                           FileCase{"LfThenCrIsTwoBreaks", "H\na\n\rb", {"a", "", "b"}}),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST(ImportFile, ReadsUtf8WhenValidAndWindows1252Otherwise)
{
    ImportFile utf8;
    ASSERT_TRUE(utf8.loadBytes(QByteArray("H\n1|Adi\xC3\xA7\xC3\xA3o \xE2\x82\xAC|||||||F|A\n")));
    EXPECT_TRUE(utf8.wasUtf8());
    EXPECT_EQ(utf8.row(0), u"1|Adição €|||||||F|A"_qs);

    ImportFile cp1252;
    // \xE7 opens a three-byte sequence in UTF-8, but \xE3 cannot continue it, so the line fails as
    // UTF-8 and is read as Windows-1252, where \x80 is the euro sign and \x93 and \x94 are curly
    // quotes.
    ASSERT_TRUE(cp1252.loadBytes(QByteArray("H\n1|Adi\xE7\xE3o \x80 \x93x\x94|||||||F|A\n")));
    EXPECT_FALSE(cp1252.wasUtf8());
    EXPECT_EQ(cp1252.row(0), u"1|Adição € “x”|||||||F|A"_qs);

    // Decided per line: one Windows-1252 row in a UTF-8 file garbles nothing else.
    ImportFile mixed;
    // The "a" after \xA7 is written \x61 because a hex escape takes in every hex digit that
    // follows, and a plain "a" would become part of it. One line that falls back is enough to make
    // wasUtf8() false for the whole file.
    ASSERT_TRUE(mixed.loadBytes(
        QByteArray("Cabe\xC3\xA7\x61lho\n1|Adi\xC3\xA7\xC3\xA3o|||||||F|A\r\n2|Exclus\xE3o|||||||F|E\n")));
    EXPECT_FALSE(mixed.wasUtf8());
    EXPECT_EQ(mixed.lines(), (QStringList{u"Cabeçalho"_qs, u"1|Adição|||||||F|A"_qs, u"2|Exclusão|||||||F|E"_qs}));

    ImportFile bom;
    // The byte order mark must not stay in front of the first line, where it would be an invisible
    // extra character.
    ASSERT_TRUE(bom.loadBytes(QByteArray("\xEF\xBB\xBFH\nx\n")));
    EXPECT_EQ(bom.lines().value(0), "H");
}

TEST(ImportFile, FieldLengthsCountCharactersNotBytes)
{
    // 300 two-byte characters fit the description exactly.
    ImportFile f;
    // 301 characters are one too many, so the cut shows at 300. A limit counted in bytes would
    // keep only 150 of them.
    ASSERT_TRUE(f.loadBytes("H\n1|" + QByteArray("\xC3\xA9").repeated(301) + "|||||||F|A\n"));
    ImportLine out;
    ASSERT_TRUE(ImportLineReader::isWellFormed(f.row(0), out));
    EXPECT_EQ(out.dsLancamento, QString(300, QChar(0xE9)));
}

TEST(ImportFile, RejectsMalformedUtf8AsUtf8)
{
    EXPECT_FALSE(ImportFile::isValidUtf8("\xC0\xAF"));        // overlong
    EXPECT_FALSE(ImportFile::isValidUtf8("\xED\xA0\x80"));    // surrogate
    EXPECT_FALSE(ImportFile::isValidUtf8("\xE2\x82"));        // cut short
    EXPECT_TRUE(ImportFile::isValidUtf8("\xF0\x9F\x98\x80")); // four bytes
}

TEST(ImportFile, ANulByteMeansNotText)
{
    ImportFile f;
    const char raw[] = "H\n1|a\0b|||||||F|A\n";
    // The length is passed because a QByteArray made from the bare pointer would stop at the NUL
    // inside the text. The 1 taken off leaves out the literal's own terminator.
    EXPECT_FALSE(f.loadBytes(QByteArray(raw, sizeof(raw) - 1)));
    EXPECT_EQ(f.status(), ImportFile::Status::NotText);
    EXPECT_TRUE(f.lines().isEmpty());
}

TEST(ImportFile, AMissingFileCannotBeRead)
{
    ImportFile f;
    EXPECT_FALSE(f.load("no-such-dir/no-such-file.txt"));
    EXPECT_EQ(f.status(), ImportFile::Status::CannotRead);
    EXPECT_FALSE(f.errorString().isEmpty());
}

} // namespace

namespace {

// Random bytes (fixed seed): whatever the file holds, the cut respects the field lengths and
// a line passes exactly when it has at least nine bars.
TEST(ImportFile, RandomBytesKeepTheRules)
{
    quint32 seed = 12345;
    auto next = [&seed] {
        // Unsigned arithmetic wraps at 32 bits, so the sequence is the same on every run. The top
        // eight bits are returned, a value from 0 to 255, because the low bits of such a generator
        // repeat after short cycles.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 24;
    };
    const QByteArray alphabet("|||\n\r a\xC3\xA9\xE7\x80\x00", 14);
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes;
        const int len = int(next() % 200);
        for (int i = 0; i < len; ++i) {
            // Evenly random bytes would seldom put nine bars on one line, so about one draw in
            // three comes from the alphabet, which is rich in bars.
            bytes.append(next() % 3 == 0 ? alphabet.at(int(next() % alphabet.size())) : char(next()));
        }
        ImportFile f;
        if (!f.loadBytes(bytes)) {
            EXPECT_TRUE(bytes.contains('\0'));
            continue;
        }
        for (qsizetype i = 0; i < f.rowCount(); ++i) {
            ImportLine out;
            // The length limits below are checked for refused lines as well: out may be partly
            // filled even when the result is false.
            const bool ok = ImportLineReader::isWellFormed(f.row(i), out);
            EXPECT_EQ(ok, f.row(i).count(QLatin1Char('|')) >= 9);
            EXPECT_LE(out.cdLancamento.size(), ImportLineReader::kLenCodigo);
            EXPECT_LE(out.dsLancamento.size(), ImportLineReader::kLenDescricao);
            EXPECT_LE(out.dsFormula.size(), ImportLineReader::kLenFormula);
            EXPECT_LE(out.idTipoLanc.size(), ImportLineReader::kLenTipo);
            EXPECT_LE(out.dtInicio.toString().size(), ImportLineReader::kLenData);
        }
    }
}

} // namespace
