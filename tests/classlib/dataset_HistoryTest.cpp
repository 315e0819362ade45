// Row history of the record set: copies that replay the source's changes, Locate through an
// index, and the change log's newest entry. Each is checked against the plain way.
#include "dataset_Support.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace classlib;
using namespace dataset_test;

namespace {

using Op = TDeltaRow::Op;

// Fields of the mirror in another order, as the screen's mirrors declare them.
void defineMirrorFields(TClientDataSet& ds)
{
    ds.AddField(QStringLiteral("DAY"), TFieldType::DateTime);
    ds.AddField(QStringLiteral("NAME"), TFieldType::String, 10);
    ds.AddField(QStringLiteral("VALUE"), TFieldType::Float);
}

struct Seen {
    TDataPacket data;
    QStringList visible;
    int count = 0;
    int recNo = 0;
    TDataSetState state = TDataSetState::Inactive;
    QStringList events;
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os)
{
    *os << s.count << " rows, at " << s.recNo << ", state " << int(s.state) << ", visible "
        << s.visible.join(u',').toStdString() << ", events " << s.events.join(u',').toStdString();
}

Seen look(TClientDataSet& ds, EventLog& log)
{
    Seen s;
    s.data = ds.Data();
    s.count = ds.RecordCount();
    s.recNo = ds.RecNo();
    s.state = ds.State();
    s.events = log.events;
    s.visible = names(ds);
    log.events.clear();
    return s;
}

class Source {
public:
    Source()
    {
        defineFields(ds);
        ds.SetIndexFieldNames(QStringLiteral("VALUE;NAME"));
        ds.CreateDataSet();
    }
    void insert(const QString& n, double v)
    {
        ds.Insert();
        ds.FieldByName(QStringLiteral("NAME"))->SetAsString(n);
        ds.FieldByName(QStringLiteral("VALUE"))->SetAsFloat(v);
        ds.Post();
    }
    void editAt(int recNo, double v)
    {
        ds.SetRecNo(recNo);
        ds.Edit();
        ds.FieldByName(QStringLiteral("VALUE"))->SetAsFloat(v);
        ds.Post();
    }
    TClientDataSet ds;
};

// A mirror that replays, and one that is always copied afresh, see the same after every
// kind of change to the source, with the same events.
TEST(DataSetHistory, ReplayedCopyEqualsAFreshCopy)
{
    Source src;
    TClientDataSet mirror;
    defineMirrorFields(mirror);
    mirror.CreateDataSet();
    mirror.SetFilter(QStringLiteral("VALUE = 3"));
    mirror.SetFiltered(true);
    EventLog mirrorLog(mirror);
    QRandomGenerator rng(7);
    int replays = 0;
    for (int step = 0; step < 400; ++step) {
        const int kind = int(rng.bounded(20));
        const int count = src.ds.RecordCount();
        if (kind < 9 || count == 0) {
            src.insert(QStringLiteral("N%1").arg(rng.bounded(30)), double(rng.bounded(6)));
        } else if (kind < 14) {
            src.editAt(1 + int(rng.bounded(count)), double(rng.bounded(6)));
        } else if (kind < 18) {
            src.ds.SetRecNo(1 + int(rng.bounded(count)));
            src.ds.Delete();
        } else if (kind == 18) {
            src.ds.MergeChangeLog();
        } else {
            src.ds.CancelUpdates(); // rows replaced as a whole: the next copy is a full one
        }
        const quint64 lineage = mirror.RowsLineage();
        mirrorLog.events.clear();
        mirror.SetData(src.ds.Data());
        replays += mirror.RowsLineage() == lineage ? 1 : 0;

        TClientDataSet fresh;
        defineMirrorFields(fresh);
        fresh.CreateDataSet();
        fresh.SetFilter(QStringLiteral("VALUE = 3"));
        fresh.SetFiltered(true);
        EventLog freshLog(fresh);
        fresh.SetData(src.ds.Data());
        ASSERT_EQ(look(mirror, mirrorLog), look(fresh, freshLog)) << "step " << step;
    }
    EXPECT_GT(replays, 300);
}

// A packet read before further changes gives the rows as they were read.
TEST(DataSetHistory, PacketKeptAcrossChangesCopiesItsOwnMoment)
{
    Source src;
    src.insert(QStringLiteral("A"), 1);
    TClientDataSet mirror;
    mirror.SetData(src.ds.Data());
    src.insert(QStringLiteral("B"), 2);
    const TDataPacket held = src.ds.Data();
    src.insert(QStringLiteral("C"), 3);
    const quint64 lineage = mirror.RowsLineage();
    mirror.Edit(); // a pending edit is dropped by the copy
    mirror.SetData(held);
    EXPECT_EQ(mirror.RowsLineage(), lineage);
    EXPECT_EQ(mirror.State(), TDataSetState::Browse);
    EXPECT_EQ(names(mirror), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    mirror.SetData(src.ds.Data());
    EXPECT_EQ(names(mirror), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // A change of the mirror's own rows breaks the chain: the next copy is a full one.
    mirror.Last();
    mirror.Delete();
    mirror.SetData(src.ds.Data());
    EXPECT_NE(mirror.RowsLineage(), lineage);
    EXPECT_EQ(mirror.Data().rows(), src.ds.Data().rows());
}

// Indexed searches find what the scan finds, whatever changed between them: case folding,
// nulls, dates within their tolerance, the filter, the first match in index order.
TEST(DataSetHistory, IndexedLocateFindsWhatTheScanFinds)
{
    Source src;
    src.ds.SetFilter(QStringLiteral("VALUE = 2"));
    QRandomGenerator rng(11);
    const QStringList spellings{QStringLiteral("ab"),  QStringLiteral("AB"), QStringLiteral("Ab"), QString(),
                                QStringLiteral("ção"), QStringLiteral("ÇÃO")};
    for (int step = 0; step < 300; ++step) {
        const int kind = int(rng.bounded(10));
        if (kind < 5 || src.ds.RecordCount() == 0) {
            src.ds.Insert();
            const QString n = spellings.at(int(rng.bounded(spellings.size())));
            if (!n.isNull()) {
                src.ds.FieldByName(QStringLiteral("NAME"))->SetAsString(n);
            }
            src.ds.FieldByName(QStringLiteral("VALUE"))->SetAsFloat(double(rng.bounded(3)));
            src.ds.FieldByName(QStringLiteral("DAY"))->SetAsDateTime(45000 + rng.bounded(2));
            src.ds.Post();
        } else if (kind < 7) {
            src.editAt(1 + int(rng.bounded(src.ds.RecordCount())), double(rng.bounded(3)));
        } else if (kind < 8) {
            src.ds.SetRecNo(1 + int(rng.bounded(src.ds.RecordCount())));
            src.ds.Delete();
        } else {
            src.ds.SetFiltered(!src.ds.Filtered());
        }
        const QVariantList key{spellings.at(int(rng.bounded(spellings.size()))), double(rng.bounded(3)),
                               45000 + rng.bounded(2) + (rng.bounded(2) ? 1e-9 : 0.0)};
        const TLocateOptions options =
            rng.bounded(2) ? TLocateOptions{TLocateOption::CaseInsensitive} : TLocateOptions{};
        // The scan: a set that searches this key list for the first time.
        TClientDataSet scan;
        defineFields(scan);
        scan.SetIndexFieldNames(QStringLiteral("VALUE;NAME"));
        scan.SetData(src.ds.Data());
        scan.SetFilter(src.ds.Filter());
        scan.SetFiltered(src.ds.Filtered());
        const bool expected = scan.Locate(QStringLiteral("NAME;VALUE;DAY"), key, options);
        src.ds.Locate(QStringLiteral("NAME;VALUE;DAY"), key, options); // keeps the index in use
        const bool found = src.ds.Locate(QStringLiteral("NAME;VALUE;DAY"), key, options);
        ASSERT_EQ(found, expected) << "step " << step;
        if (found) {
            ASSERT_EQ(src.ds.RecNo(), scan.RecNo()) << "step " << step;
        }
    }
}

TEST(DataSetHistory, NewestLoggedChangeAndChangesSince)
{
    Source src;
    TDeltaRow::Op op = Op::Insert;
    TRow old;
    EXPECT_FALSE(src.ds.LastLoggedChange(&op, &old));
    src.insert(QStringLiteral("A"), 1);
    ASSERT_TRUE(src.ds.LastLoggedChange(&op, &old));
    EXPECT_EQ(op, Op::Insert);
    EXPECT_TRUE(old.isEmpty());
    const quint64 lineage = src.ds.RowsLineage();
    const quint64 version = src.ds.RowsVersion();
    src.editAt(1, 5);
    src.editAt(1, 7);
    ASSERT_TRUE(src.ds.LastLoggedChange(&op, &old));
    EXPECT_EQ(op, Op::Update);
    EXPECT_EQ(old, (TRow{QStringLiteral("A"), 5.0, QVariant()}));

    QVector<TRowChange> changes;
    ASSERT_TRUE(src.ds.ChangesSince(lineage, version, &changes));
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes.at(0).oldValues.at(1).toDouble(), 1);
    EXPECT_EQ(changes.at(1).newValues.at(1).toDouble(), 7);
    for (int i = 0; i < 300; ++i) {
        src.editAt(1, i);
    }
    EXPECT_FALSE(src.ds.ChangesSince(lineage, version, &changes)); // no longer all kept
    src.ds.MergeChangeLog();
    EXPECT_FALSE(src.ds.LastLoggedChange(&op, &old));
}

} // namespace
