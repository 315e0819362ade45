// Rows of the record set: packets, index order, filter, Locate and the change log.
#include "dataset_Support.h"

#include <gtest/gtest.h>

using namespace classlib;
using namespace dataset_test;

namespace {

using Op = TDeltaRow::Op;

// Each test starts on an open set with rows A/1, B/2 and C/3, all on day 45000, without index or
// filter and with an empty change log. The members are public because the delta cases reach them
// through a DataSetRows& from inside a derived test class, where protected access would not
// compile.
class DataSetRows : public ::testing::Test {
public:
    void SetUp() override
    {
        defineFields(ds);
        ds.CreateDataSet();
        ds.SetData(packetOf({row("A", 1), row("B", 2), row("C", 3)}));
    }
    TField* name() { return ds.FieldByName(QStringLiteral("NAME")); }
    TField* value() { return ds.FieldByName(QStringLiteral("VALUE")); }
    // Changes the row the cursor is on, so a caller has to position it first. After loading, that
    // is the first row.
    void editName(const QString& n)
    {
        ds.Edit();
        name()->SetAsString(n);
        ds.Post();
    }
    // DAY is left unset, so the posted row ends in a null: expected rows for it are written with
    // QVariant(), not with row(). The cursor stays on the new row, which lets a test edit or
    // delete it right away.
    void appendRow(const QString& n, double v)
    {
        ds.Append();
        name()->SetAsString(n);
        value()->SetAsFloat(v);
        ds.Post();
    }

    TClientDataSet ds;
};

TEST_F(DataSetRows, DataRoundTripKeepsNulls)
{
    // Between them the two rows put a null in the text, the number and the date column, so a null
    // lost for one type shows up in the comparison.
    const TDataPacket packet =
        packetOf({TRow{QVariant(), 1.5, QVariant()}, TRow{QStringLiteral("x"), QVariant(), 45000.0}});
    ds.SetData(packet);
    EXPECT_EQ(ds.Data(), packet);
    EXPECT_TRUE(name()->IsNull());
    // A null text still reads as empty through AsString; IsNull is what tells the two apart.
    EXPECT_EQ(name()->AsString(), QString());
    TClientDataSet copy;
    copy.SetData(ds.Data()); // no fields yet: taken from the packet
    EXPECT_EQ(copy.FieldDefs(), ds.FieldDefs());
    EXPECT_EQ(copy.Data(), packet);
    EXPECT_EQ(copy.State(), TDataSetState::Browse);
}

TEST_F(DataSetRows, PacketsBindByName)
{
    // The packet has a field the set lacks, spells NAME in lower case and leaves out VALUE and
    // DAY. Binding ignores letter case, drops what has no counterpart and fills the rest with
    // nulls, while the set's own field list stays as declared.
    const TDataPacket foreign(
        {{QStringLiteral("extra"), TFieldType::String, 5}, {QStringLiteral("name"), TFieldType::String, 10}},
        {TRow{QStringLiteral("e"), QStringLiteral("N1")}});
    ds.SetData(foreign);
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(name()->AsString(), QStringLiteral("N1"));
    EXPECT_TRUE(value()->IsNull());
    EXPECT_EQ(ds.Data().fields(), ds.FieldDefs());
}

// A mirror declares the same fields in another order: its packet is bound by name, and what
// comes out again is in the set's own order. A longer text than the set's field is cut.
TEST_F(DataSetRows, PacketsInAnotherFieldOrderReadByName)
{
    const TFieldDefs reordered = {{QStringLiteral("DAY"), TFieldType::DateTime, 0},
                                  {QStringLiteral("NAME"), TFieldType::String, 10},
                                  {QStringLiteral("VALUE"), TFieldType::Float, 0}};
    // The index is set before the load, so rows arriving as b, a, c have to come out as a, b, c.
    ds.SetIndexFieldNames(QStringLiteral("NAME"));
    ds.SetData(TDataPacket(reordered, {TRow{45001.0, QStringLiteral("b"), 2.0}, TRow{45002.0, QStringLiteral("a"), 1.0},
                                       TRow{45003.0, QStringLiteral("c"), 2.0}}));
    EXPECT_EQ(names(ds), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(ds.Data(), packetOf({row(QStringLiteral("a"), 1, 45002), row(QStringLiteral("b"), 2, 45001),
                                   row(QStringLiteral("c"), 2, 45003)}));
    // Two rows have VALUE 2, so DAY must take part in the match: 45003 picks c, and a search that
    // stopped at the first 2 would give b.
    ASSERT_TRUE(ds.Locate(QStringLiteral("VALUE;DAY"), QVariantList{2.0, 45003.0}));
    EXPECT_EQ(name()->AsString(), QStringLiteral("c"));
    ds.SetFilter(QStringLiteral("VALUE = 2"));
    ds.SetFiltered(true);
    EXPECT_EQ(names(ds), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    editName(QStringLiteral("d"));
    const TDelta delta = ds.GetDelta();
    ASSERT_EQ(delta.rows().size(), 1);
    EXPECT_EQ(delta.fields(), ds.FieldDefs());
    EXPECT_EQ(delta.rows().first().newValues, row(QStringLiteral("d"), 2, 45003)); // the walk left the cursor on c

    TClientDataSet narrow;
    narrow.AddField(QStringLiteral("NAME"), TFieldType::String, 3);
    narrow.CreateDataSet();
    narrow.SetData(TDataPacket({{QStringLiteral("NAME"), TFieldType::String, 10}}, {TRow{QStringLiteral("abcdef")}}));
    EXPECT_EQ(narrow.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("abc"));
}

TEST_F(DataSetRows, DataHoldsPostedValuesOnlyAndIsACopy)
{
    ds.SetData(packetOf({row("A", 1)}));
    const TDataPacket before = ds.Data();
    ds.Edit();
    // Until Post the new text lives only in the edit, so a packet read now still equals the one
    // taken before it.
    name()->SetAsString(QStringLiteral("pending"));
    EXPECT_EQ(ds.Data(), before);
    ds.Post();
    // The packet read earlier keeps its A after the post; a change to the set must not reach
    // packets already handed out.
    EXPECT_EQ(before.rows().at(0).at(0), QVariant(QStringLiteral("A")));
    EXPECT_EQ(ds.Data().rows().at(0).at(0), QVariant(QStringLiteral("pending")));
}

TEST_F(DataSetRows, AssigningDataDiscardsAnEditAndTheLog)
{
    // Leaves both kinds of leftover for SetData to drop: one posted and logged change, and one
    // edit still open.
    editName(QStringLiteral("x"));
    ds.Edit();
    name()->SetAsString(QStringLiteral("y"));
    ds.SetData(packetOf({row("Q", 1)}));
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(names(ds), (QStringList{"Q"}));
}

TEST_F(DataSetRows, IndexOrdersRowsAndKeepsPostedRowsInPlace)
{
    // With VALUE;NAME the values 1, 2, 2, 5 decide first and NAME settles the tie, a before b.
    // With NAME alone the null comes first and capitals precede small letters, so B stands before
    // a.
    ds.SetData(packetOf({row("b", 2), row("B", 1), row("a", 2), TRow{QVariant(), 5.0, 0.0}}));
    ds.SetIndexFieldNames(QStringLiteral("VALUE;NAME"));
    EXPECT_EQ(names(ds), (QStringList{"B", "a", "b", ""}));
    ds.SetIndexFieldNames(QStringLiteral("NAME"));
    EXPECT_EQ(names(ds), (QStringList{"", "B", "a", "b"}));
    ds.Locate(QStringLiteral("NAME"), QStringLiteral("B"));
    // The new name moves the row from second place to last, behind b.
    editName(QStringLiteral("c"));
    EXPECT_EQ(name()->AsString(), QStringLiteral("c")); // the cursor follows the row
    appendRow(QStringLiteral("A"), 9);
    EXPECT_EQ(name()->AsString(), QStringLiteral("A"));
    // Append does not mean last place under an index: A is sorted in behind the null and before a,
    // which makes it record 2.
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(names(ds), (QStringList{"", "A", "a", "b", "c"}));
    // The packet lists rows in index order as well, not in the order they were added.
    EXPECT_EQ(ds.Data().rows().at(1).at(0), QVariant(QStringLiteral("A")));
}

TEST_F(DataSetRows, FilterKeepsIndexOrderAndHidesRowsThatLeaveIt)
{
    ds.SetData(packetOf({row("d", 2), row("a", 1), row("c", 2), row("b", 2)}));
    ds.SetIndexFieldNames(QStringLiteral("NAME"));
    ds.SetFilter(QStringLiteral("VALUE = 2"));
    EXPECT_EQ(ds.RecordCount(), 4); // no effect until filtered
    ds.SetFiltered(true);
    EXPECT_EQ(names(ds), (QStringList{"b", "c", "d"}));
    // The filter limits what the cursor sees, not what Data returns: three rows are visible, four
    // are in the packet.
    EXPECT_EQ(ds.Data().rows().size(), 4);
    ds.First();
    ds.Next();
    // The cursor is on c, the second of b, c, d. With VALUE 7 the row no longer passes the filter,
    // so it leaves the view on Post and the cursor lands on the row after it, d.
    ds.Edit();
    value()->SetAsFloat(7);
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(name()->AsString(), QStringLiteral("d"));
    appendRow(QStringLiteral("aa"), 2);
    EXPECT_EQ(names(ds), (QStringList{"aa", "b", "d"}));
    // A new filter text takes effect at once while filtering is on. It brings back c, which was
    // hidden but never removed.
    ds.SetFilter(QStringLiteral("VALUE=7"));
    EXPECT_EQ(names(ds), (QStringList{"c"}));
    ds.SetFiltered(false);
    // The four loaded rows plus the appended aa.
    EXPECT_EQ(ds.RecordCount(), 5);
}

TEST_F(DataSetRows, OnlyEqualityFiltersAreAccepted)
{
    // One text for each kind of refusal: another operator, an unclosed quote, two conditions, no
    // field, an unknown field and an unquoted text for a text field.
    for (const char* bad : {"VALUE > 2", "NAME = 'A", "VALUE = 2 AND NAME = 1", "= 2", "NOFIELD = 1", "NAME = A"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ds.SetFilter(QString::fromLatin1(bad)), EDatabaseError);
    }
    // A refused text is not stored, so the property still reads as it did before the first
    // attempt.
    EXPECT_EQ(ds.Filter(), QString());
    EXPECT_NO_THROW(ds.SetFilter(QStringLiteral("  VALUE   =   12  ")));
}

// A text filter compares the whole text, letter case included; '' stands for a quote.
TEST_F(DataSetRows, TextFilterKeepsTheRowsOfThatText)
{
    // P and p differ only in case, so a filter that folded case would keep two rows instead of
    // one.
    ds.SetData(packetOf({row("P", 1, 45322), row("p", 2, 45322), row("A", 3, 45323), row("d'a", 4, 45323)}));
    ds.SetFilter(QStringLiteral("NAME = 'P'"));
    ds.SetFiltered(true);
    EXPECT_EQ(names(ds), (QStringList{"P"}));
    ds.SetFilter(QStringLiteral("NAME = 'd''a'"));
    EXPECT_EQ(names(ds), (QStringList{"d'a"}));
    ds.SetFilter(QStringLiteral("NAME = ''"));
    EXPECT_EQ(ds.RecordCount(), 0);
    ds.SetFilter(QStringLiteral("VALUE = 3"));
    EXPECT_EQ(names(ds), (QStringList{"A"}));
}

TEST_F(DataSetRows, LocateComparesWholeValuesByKind)
{
    // Day 45322 is 31 January 2024 and 45322.5 is noon of that day, so a date key has to respect
    // the time: the plain day count finds Ana, the same day at 12:00 finds ana.
    ds.SetData(packetOf({row("Ana", 1, 45322), row("ana", 2, 45322.5), row("Bia", 2, 45323)}));
    ds.Last();
    const struct {
        const char* title;
        QString keys;
        QVariantList values;
        TLocateOptions options;
        const char* found; // nullptr: not found
    } cases[] = {
        {"case sensitive", "NAME", {"ana"}, {}, "ana"},
        {"case folded", "NAME", {"ANA"}, {TLocateOption::CaseInsensitive}, "Ana"},
        {"whole value only", "NAME", {"An"}, {TLocateOption::CaseInsensitive}, nullptr},
        {"partial key", "NAME", {"bi"}, {TLocateOption::CaseInsensitive, TLocateOption::PartialKey}, "Bia"},
        {"two fields", "name;value", {"ANA", 2.0}, {TLocateOption::CaseInsensitive}, "ana"},
        {"number as text", "VALUE", {"2"}, {}, "ana"},
        {"date as QDate", "DAY", {QDate(2024, 2, 1)}, {}, "Bia"},
        {"date with time", "DAY", {QDateTime(QDate(2024, 1, 31), QTime(12, 0))}, {}, "ana"},
        {"date as day count", "DAY", {45322.0}, {}, "Ana"},
        {"no match", "NAME;VALUE", {"Bia", 1.0}, {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Every case starts on the last row. A hit on Ana or ana therefore shows that the search
        // begins at the first row and not at the cursor, and a miss must leave the cursor on Bia.
        ds.Last();
        EXPECT_EQ(ds.Locate(c.keys, c.values, c.options), c.found != nullptr);
        EXPECT_EQ(name()->AsString(), QString::fromLatin1(c.found != nullptr ? c.found : "Bia"));
    }
    // An unknown key field is an error, not a search without result.
    EXPECT_THROW(ds.Locate(QStringLiteral("NOPE"), QStringLiteral("x")), EDatabaseError);
}

// A text reads a null as the empty text, so null and "" find each other; numbers keep null apart.
TEST_F(DataSetRows, LocateTakesANullTextAsTheEmptyText)
{
    ds.SetData(packetOf({TRow{QVariant(), 1.0, 45000.0}, TRow{QString(""), 2.0, 45000.0},
                         TRow{QStringLiteral("x"), QVariant(), 45000.0}, TRow{QStringLiteral("y"), 0.0, 45000.0}}));
    const struct {
        const char* title;
        QString keys;
        QVariantList values;
        double found; // VALUE of the row found; -1: not found
    } cases[] = {
        {"empty text finds a null", "NAME", {QString("")}, 1},
        {"null finds an empty text", "NAME;VALUE", {QVariant(), 2.0}, 2},
        {"null number finds only a null", "VALUE", {QVariant()}, 0},
        {"zero is not a null number", "NAME;VALUE", {QStringLiteral("x"), 0.0}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Starts on y, the row a failed search has to stay on.
        ds.Last();
        EXPECT_EQ(ds.Locate(c.keys, c.values, {TLocateOption::CaseInsensitive}), c.found >= 0);
        // VALUE identifies the row found only when it is 1 or 2. In the table 0 stands for the row
        // whose VALUE is null, which AsFloat could not tell from y's real zero, so that case is
        // recognised by its name.
        if (c.found > 0) {
            EXPECT_DOUBLE_EQ(value()->AsFloat(), c.found);
        } else if (c.found == 0) {
            EXPECT_EQ(name()->AsString(), QStringLiteral("x"));
        } else {
            EXPECT_EQ(name()->AsString(), QStringLiteral("y"));
        }
    }
}

TEST_F(DataSetRows, LocateSearchesOnlyVisibleRows)
{
    // Only C passes the filter. A is still in the set, yet Locate must not find it or move to it.
    ds.SetFilter(QStringLiteral("VALUE = 3"));
    ds.SetFiltered(true);
    EXPECT_FALSE(ds.Locate(QStringLiteral("NAME"), QStringLiteral("A")));
    EXPECT_TRUE(ds.Locate(QStringLiteral("NAME"), QStringLiteral("C")));
}

// One scenario for the change log: act runs on a freshly loaded fixture, and expected is the whole
// delta it must leave, in log order.
struct DeltaCase {
    const char* title;
    std::function<void(DataSetRows&)> act;
    QVector<TDeltaRow> expected;
};

TEST_F(DataSetRows, DeltaFoldsTheChangesOfEachRow)
{
    const TRow a = row("A", 1), b = row("B", 2);
    // The cases hold this and the rows above by reference, so they may run only while this test
    // body is active.
    const auto first = [](DataSetRows& t) { t.ds.First(); };
    const std::vector<DeltaCase> cases = {
        {"edit",
         [&](DataSetRows& t) {
             first(t);
             t.editName("A1");
         },
         {{Op::Update, a, row("A1", 1)}}},
        {"insert then edit is one insert",
         [](DataSetRows& t) {
             // The append leaves the cursor on N, so the edit hits the row just inserted and is
             // folded into its insert.
             t.appendRow("N", 5);
             t.editName("N2");
         },
         {{Op::Insert, {}, TRow{QStringLiteral("N2"), 5.0, QVariant()}}}},
        {"edit then edit keeps the first originals",
         [&](DataSetRows& t) {
             first(t);
             t.editName("A1");
             t.editName("A2");
         },
         {{Op::Update, a, row("A2", 1)}}},
        {"insert then delete is nothing",
         [](DataSetRows& t) {
             t.appendRow("N", 5);
             t.ds.Delete();
         },
         {}},
        {"edit then delete deletes the originals",
         [&](DataSetRows& t) {
             first(t);
             t.editName("A1");
             // The delete must carry A, the values before the first edit, and not A1, which was
             // never accepted.
             t.ds.Delete();
         },
         {{Op::Delete, a, {}}}},
        {"changes in the order they were made",
         [&](DataSetRows& t) {
             // B, the second row, is changed before A, the first, so a delta listed in row order
             // instead of log order would fail here.
             t.ds.SetRecNo(2);
             t.ds.Delete();
             first(t);
             t.editName("A1");
         },
         {{Op::Delete, b, {}}, {Op::Update, a, row("A1", 1)}}},
        {"nothing logged",
         [&](DataSetRows& t) {
             t.ds.LogChanges = false;
             first(t);
             t.editName("A1");
             t.appendRow("N", 5);
             t.ds.Delete();
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // A case may switch logging off; without this line every case after it would log nothing.
        ds.LogChanges = true;
        // Loading also empties the log, so no case sees the changes of the one before.
        ds.SetData(packetOf({a, b, row("C", 3)}));
        c.act(*this);
        // Counts changes after folding, one for each changed row: two edits of A count as 1, an
        // insert deleted again as 0.
        EXPECT_EQ(ds.ChangeCount(), c.expected.size());
        EXPECT_EQ(ds.GetDelta(), TDelta(ds.FieldDefs(), c.expected));
    }
}

TEST_F(DataSetRows, MergeForgetsTheLogAndKeepsTheRows)
{
    editName(QStringLiteral("A1"));
    appendRow(QStringLiteral("N"), 4);
    ds.MergeChangeLog();
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_TRUE(ds.GetDelta().isEmpty());
    EXPECT_EQ(names(ds), (QStringList{"A1", "B", "C", "N"}));
    ds.First();
    editName(QStringLiteral("A2"));
    // The merge makes A1 the new original. The next edit is logged against it and no longer
    // against the A that was loaded.
    EXPECT_EQ(ds.GetDelta().rows().at(0).oldValues, row("A1", 1));
}

TEST_F(DataSetRows, CancelUpdatesRestoresTheOriginals)
{
    // Covers an edit, a delete, an insert and a row first edited and then deleted. Only C and N
    // are left before the cancel, which must bring back A, B and C with their first values and in
    // their first places.
    const TDataPacket original = ds.Data();
    ds.First();
    editName(QStringLiteral("A1"));
    ds.SetRecNo(2);
    ds.Delete();
    appendRow(QStringLiteral("N"), 4);
    ds.First();
    ds.Delete();
    ds.CancelUpdates();
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(ds.Data(), original);
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
}

TEST_F(DataSetRows, NavigationFlags)
{
    ds.First();
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    ds.Next();
    // The second Next reaches the last row, C, but Eof stays false: it is set by a Next that finds
    // no further row, not by standing on the last one. A loop on Eof would otherwise skip the last
    // row.
    ds.Next();
    EXPECT_FALSE(ds.Eof());
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 3);
    // The cursor stayed on record 3 when Eof was set, so a single Prior leads to 2.
    ds.Prior();
    EXPECT_EQ(ds.RecNo(), 2);
    ds.EmptyDataSet();
    ds.First();
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.Bof());
    // Without rows both ends are reported at once and the record number is 0, since numbering
    // starts at 1.
    EXPECT_EQ(ds.RecNo(), 0);
}

} // namespace
