// Event order and refused operations of the record set.
#include "dataset_Support.h"

#include <gtest/gtest.h>

using namespace classlib;
using namespace dataset_test;

namespace {

// Checks which events a record set fires for each operation, in what order, and what remains when
// a handler throws. The fixture opens three rows, A, B and C, stands on B, and attaches the
// EventLog only then, so that the setup is not recorded. The two table-driven tests bring the set
// back to this position for each case, one by resetting the shared set and the other by building a
// new one. The remaining tests follow longer sequences of edits, deletes, refusals and
// notifications to links and data sources.
class DataSetEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        defineFields(ds);
        ds.CreateDataSet();
        ds.SetData(packetOf({row("A", 1), row("B", 2), row("C", 3)}));
        // Record numbers start at 1. Row 2 has a neighbour on both sides, so First and Next both
        // really move.
        ds.SetRecNo(2);
        log = std::make_unique<EventLog>(ds);
    }
    TField* name() { return ds.FieldByName(QStringLiteral("NAME")); }

    TClientDataSet ds;
    // Built in SetUp once the data is in place. Being declared after ds, it is destroyed first,
    // while the set it was given still exists.
    std::unique_ptr<EventLog> log;
};

// One operation and the full list of events it may fire. The lists are compared whole, so an extra
// event fails as surely as a missing one, and an empty list means that nothing may fire.
struct OrderCase {
    const char* title;
    std::function<void(TClientDataSet&)> prepare; // before recording
    std::function<void(TClientDataSet&)> act;
    QStringList expected;
};

TEST_F(DataSetEvents, EachOperationFiresItsEventsInOrder)
{
    // Works only on a set in Edit or Insert state; in Browse the write raises.
    const auto setName = [](TClientDataSet& d) {
        d.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("X"));
    };
    // The Before events come first and the After events last, with StateChange ahead of DataChange
    // where both occur. Operations with nothing to do stay silent: Edit while editing, Cancel in
    // browse, Next on the last row, and a Locate that finds nothing. Scrolling away from an
    // untouched insert runs the whole cancel sequence before the scroll sequence.
    const std::vector<OrderCase> cases = {
        {"insert",
         nullptr,
         [](TClientDataSet& d) { d.Insert(); },
         {"BeforeInsert", "BeforeScroll", "StateChange", "OnNewRecord", "DataChange", "AfterInsert", "AfterScroll"}},
        {"append",
         nullptr,
         [](TClientDataSet& d) { d.Append(); },
         {"BeforeInsert", "BeforeScroll", "StateChange", "OnNewRecord", "DataChange", "AfterInsert", "AfterScroll"}},
        {"edit", nullptr, [](TClientDataSet& d) { d.Edit(); }, {"BeforeEdit", "StateChange", "AfterEdit"}},
        {"edit while editing", [](TClientDataSet& d) { d.Edit(); }, [](TClientDataSet& d) { d.Edit(); }, {}},
        {"field write", [](TClientDataSet& d) { d.Edit(); }, setName, {"DataChange:NAME"}},
        {"post",
         [&](TClientDataSet& d) {
             // The DataChange:NAME fired by this write is cleared from the log before Post runs.
             d.Edit();
             setName(d);
         },
         [](TClientDataSet& d) { d.Post(); },
         {"BeforePost", "StateChange", "DataChange", "AfterPost"}},
        {"cancel",
         [](TClientDataSet& d) { d.Edit(); },
         [](TClientDataSet& d) { d.Cancel(); },
         {"BeforeCancel", "StateChange", "DataChange", "AfterCancel"}},
        {"cancel in browse", nullptr, [](TClientDataSet& d) { d.Cancel(); }, {}},
        {"delete",
         nullptr,
         [](TClientDataSet& d) { d.Delete(); },
         {"BeforeDelete", "BeforeScroll", "DataChange", "AfterDelete", "AfterScroll"}},
        {"delete a modified edit discards it",
         [&](TClientDataSet& d) {
             // Deleting here adds a StateChange, because the set leaves Edit, but neither a post
             // nor a cancel event: the typed text is simply dropped.
             d.Edit();
             setName(d);
         },
         [](TClientDataSet& d) { d.Delete(); },
         {"BeforeDelete", "BeforeScroll", "StateChange", "DataChange", "AfterDelete", "AfterScroll"}},
        {"delete while inserting cancels",
         [](TClientDataSet& d) { d.Insert(); },
         [](TClientDataSet& d) { d.Delete(); },
         {"BeforeCancel", "StateChange", "DataChange", "AfterCancel"}},
        {"next", nullptr, [](TClientDataSet& d) { d.Next(); }, {"BeforeScroll", "DataChange", "AfterScroll"}},
        {"next at the end", [](TClientDataSet& d) { d.Last(); }, [](TClientDataSet& d) { d.Next(); }, {}},
        {"first", nullptr, [](TClientDataSet& d) { d.First(); }, {"BeforeScroll", "DataChange", "AfterScroll"}},
        {"untouched insert left by scrolling",
         [](TClientDataSet& d) { d.Insert(); },
         [](TClientDataSet& d) { d.First(); },
         {"BeforeCancel", "StateChange", "DataChange", "AfterCancel", "BeforeScroll", "DataChange", "AfterScroll"}},
        {"locate found",
         nullptr,
         [](TClientDataSet& d) { d.Locate(QStringLiteral("NAME"), QStringLiteral("B")); },
         {"BeforeScroll", "DataChange", "AfterScroll"}},
        {"locate not found",
         nullptr,
         [](TClientDataSet& d) { d.Locate(QStringLiteral("NAME"), QStringLiteral("Z")); },
         {}},
        {"assigning Data",
         nullptr,
         [](TClientDataSet& d) { d.SetData(packetOf({row("Q", 1)})); },
         {"DataChange", "AfterScroll"}},
        {"filtering",
         nullptr,
         [](TClientDataSet& d) {
             // The two calls together announce a single DataChange and AfterScroll, without a
             // BeforeScroll.
             d.SetFilter(QStringLiteral("VALUE = 2"));
             d.SetFiltered(true);
         },
         {"DataChange", "AfterScroll"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The previous case may have left a pending row, an edit or a filter behind. The row is
        // chosen last, since under the filter VALUE = 2 only one row would be visible and there
        // would be no second one.
        ds.SetData(packetOf({row("A", 1), row("B", 2), row("C", 3)}));
        ds.SetFiltered(false);
        ds.SetRecNo(2);
        if (c.prepare) {
            c.prepare(ds);
        }
        // Discards what the reset and prepare fired, leaving only the events of act.
        log->events.clear();
        c.act(ds);
        EXPECT_EQ(log->events, c.expected);
    }
}

TEST_F(DataSetEvents, NewRecordValuesAreNotAUserChange)
{
    // The handler fills in a default value. It must not mark the row as modified, or leaving it
    // with First would post a fourth row instead of cancelling.
    ds.OnNewRecord = [](TClientDataSet* d) { d->FieldByName(QStringLiteral("VALUE"))->SetAsFloat(7); };
    ds.Insert();
    EXPECT_FALSE(ds.Modified());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("VALUE"))->AsFloat(), 7.0);
    ds.First(); // untouched: cancelled
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.ChangeCount(), 0);
}

// One refused operation and the position it must leave behind. Cases that begin in Browse expect
// row B again; cases that begin with typed text expect the edit still open with that text.
struct RefusedCase {
    const char* title;
    TDataSetNotifyEvent TClientDataSet::*event; // nullptr: the link's updateRecord throws
    std::function<void(TClientDataSet&)> prepare;
    std::function<void(TClientDataSet&)> act;
    TDataSetState state;
    int recNo;
    QString name; // NAME of the current row (or edit buffer) afterwards
};

TEST_F(DataSetEvents, ExceptionInABeforeEventLeavesTheStateAsItWas)
{
    // Leaves the set in Edit with an unposted text in the buffer, so a lost edit would show as
    // "B".
    const auto typed = [](TClientDataSet& d) {
        d.Edit();
        d.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("typed"));
    };
    // OnNewRecord runs after the set has already changed state, so its refusal has to undo the
    // insert and return to Browse on row 2. In the last case Next must post the modified row
    // before it can move, so an abort in BeforePost also stops the scroll.
    const std::vector<RefusedCase> cases = {
        {"BeforeInsert", &TClientDataSet::BeforeInsert, nullptr, [](TClientDataSet& d) { d.Insert(); },
         TDataSetState::Browse, 2, "B"},
        {"BeforeScroll on insert", &TClientDataSet::BeforeScroll, nullptr, [](TClientDataSet& d) { d.Append(); },
         TDataSetState::Browse, 2, "B"},
        {"OnNewRecord", &TClientDataSet::OnNewRecord, nullptr, [](TClientDataSet& d) { d.Insert(); },
         TDataSetState::Browse, 2, "B"},
        {"BeforeEdit", &TClientDataSet::BeforeEdit, nullptr, [](TClientDataSet& d) { d.Edit(); }, TDataSetState::Browse,
         2, "B"},
        {"BeforePost", &TClientDataSet::BeforePost, typed, [](TClientDataSet& d) { d.Post(); }, TDataSetState::Edit, 2,
         "typed"},
        {"updateRecord", nullptr, typed, [](TClientDataSet& d) { d.Post(); }, TDataSetState::Edit, 2, "typed"},
        {"BeforeCancel", &TClientDataSet::BeforeCancel, typed, [](TClientDataSet& d) { d.Cancel(); },
         TDataSetState::Edit, 2, "typed"},
        {"BeforeDelete", &TClientDataSet::BeforeDelete, nullptr, [](TClientDataSet& d) { d.Delete(); },
         TDataSetState::Browse, 2, "B"},
        {"BeforeScroll on delete", &TClientDataSet::BeforeScroll, nullptr, [](TClientDataSet& d) { d.Delete(); },
         TDataSetState::Browse, 2, "B"},
        {"BeforeDelete of a modified edit", &TClientDataSet::BeforeDelete, typed, [](TClientDataSet& d) { d.Delete(); },
         TDataSetState::Edit, 2, "typed"},
        {"BeforeScroll on next", &TClientDataSet::BeforeScroll, nullptr, [](TClientDataSet& d) { d.Next(); },
         TDataSetState::Browse, 2, "B"},
        {"BeforePost while scrolling", &TClientDataSet::BeforePost, typed, [](TClientDataSet& d) { d.Next(); },
         TDataSetState::Edit, 2, "typed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // A new set for each case, because the throwing handler stays assigned and would disturb
        // the next one.
        TClientDataSet set;
        defineFields(set);
        set.SetData(packetOf({row("A", 1), row("B", 2), row("C", 3)}));
        set.SetRecNo(2);
        EventLog events(set);
        if (c.prepare) {
            c.prepare(set);
        }
        // The refusal is armed only after positioning and prepare, so that act alone can run into
        // it.
        if (c.event != nullptr) {
            set.*(c.event) = [](TClientDataSet*) { Abort(); };
        } else {
            events.failUpdateRecord = true;
        }
        // The base class is expected because the cases throw in two ways: Abort in a handler and a
        // failure in the link.
        EXPECT_THROW(c.act(set), classlib::Exception);
        EXPECT_EQ(set.State(), c.state);
        EXPECT_EQ(set.RecNo(), c.recNo);
        EXPECT_EQ(set.RecordCount(), 3);
        EXPECT_EQ(set.FieldByName(QStringLiteral("NAME"))->AsString(), c.name);
        // Typed text counts as a change only once it is posted.
        EXPECT_EQ(set.ChangeCount(), 0);
    }
}

TEST_F(DataSetEvents, EditOnAnEmptySetInserts)
{
    ds.EmptyDataSet();
    log->events.clear();
    // With no row to edit, Edit turns into an insert and runs the insert events instead of its
    // own.
    ds.Edit();
    EXPECT_EQ(ds.State(), TDataSetState::Insert);
    EXPECT_TRUE(log->events.contains(QStringLiteral("OnNewRecord")));
    EXPECT_FALSE(log->events.contains(QStringLiteral("BeforeEdit")));
    EXPECT_EQ(ds.RecordCount(), 1); // the pending row is shown
}

TEST_F(DataSetEvents, OperationsOutsideTheirStateRaise)
{
    // A field can be written only while a row is being edited or inserted.
    EXPECT_THROW(name()->SetAsString(QStringLiteral("x")), EDatabaseError);
    EXPECT_THROW(ds.Post(), EDatabaseError);
    ds.EmptyDataSet();
    EXPECT_THROW(ds.Delete(), EDatabaseError);
    // Defining fields does not open a set, so it refuses even navigation.
    TClientDataSet closed;
    defineFields(closed);
    EXPECT_THROW(closed.Insert(), EDatabaseError);
    EXPECT_THROW(closed.First(), EDatabaseError);
    EXPECT_FALSE(closed.Active());
}

TEST_F(DataSetEvents, ReadOnlyFieldRefusesWrites)
{
    name()->ReadOnly = true;
    // Puts the set in Edit, so the refusal below can come only from ReadOnly.
    ds.Edit();
    EXPECT_THROW(name()->SetAsString(QStringLiteral("x")), EDatabaseError);
    EXPECT_EQ(name()->AsString(), QStringLiteral("B"));
}

TEST_F(DataSetEvents, InsertPlacesTheRowAndCancelReturnsToTheFormerRow)
{
    // The new row takes the place of the current one and pushes B down: it is number 2 and the
    // order becomes A, N, B, C.
    ds.Insert();
    EXPECT_EQ(ds.RecNo(), 2);
    name()->SetAsString(QStringLiteral("N"));
    ds.Post();
    EXPECT_EQ(names(ds), (QStringList{"A", "N", "B", "C"}));
    ds.SetRecNo(3);
    // The pending row takes number 3 from B; cancelling gives it back and B is current again.
    ds.Insert();
    ds.Cancel();
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(name()->AsString(), QStringLiteral("B"));
    // Append ignores the current row: after four rows the pending one is number 5.
    ds.Append();
    EXPECT_EQ(ds.RecNo(), 5);
    name()->SetAsString(QStringLiteral("Z"));
    ds.Post();
    EXPECT_EQ(names(ds), (QStringList{"A", "N", "B", "C", "Z"}));
}

TEST_F(DataSetEvents, DeleteMovesToTheNextRowOrTheNewLast)
{
    // Deleting B lets C move up into its place. Deleting C, the last row, steps back to A, and
    // deleting A leaves an empty set that is at both ends at once.
    ds.Delete();
    EXPECT_EQ(name()->AsString(), QStringLiteral("C"));
    ds.Delete();
    EXPECT_EQ(name()->AsString(), QStringLiteral("A"));
    ds.Delete();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.Bof());
}

TEST_F(DataSetEvents, DeleteDuringAnEditSendsTheStoredRowAndARefusalKeepsTheEdit)
{
    ds.Edit();
    name()->SetAsString(QStringLiteral("typed"));
    // Refuses the delete in mid-edit. The Cancel that follows then brings back the stored "B",
    // showing that the typed text had never reached the row.
    ds.BeforeDelete = [](TClientDataSet*) { Abort(); };
    EXPECT_THROW(ds.Delete(), EAbort);
    ds.Cancel();
    EXPECT_EQ(name()->AsString(), QStringLiteral("B"));
    EXPECT_EQ(ds.ChangeCount(), 0);

    ds.BeforeDelete = nullptr;
    ds.Edit();
    name()->SetAsString(QStringLiteral("typed"));
    ds.Delete();
    EXPECT_EQ(names(ds), (QStringList{"A", "C"}));
    const TDelta delta = ds.GetDelta();
    ASSERT_EQ(delta.rows().size(), 1);
    EXPECT_EQ(delta.rows().first().op, TDeltaRow::Op::Delete);
    // The delta carries the values as stored, not the "typed" text that was in the buffer at the
    // time.
    EXPECT_EQ(delta.rows().first().oldValues, row("B", 2));
}

TEST_F(DataSetEvents, DisabledControlsHearOneChangeAtTheEnd)
{
    // The calls are counted: two disables need two enables before the links hear anything.
    ds.DisableControls();
    ds.DisableControls();
    log->linkDataSetChanged = 0;
    names(ds);
    ds.Edit();
    name()->SetAsString(QStringLiteral("x"));
    ds.Post();
    // Brings the count down to one, so the links are still silent about the edit and the post.
    ds.EnableControls();
    EXPECT_EQ(log->linkDataSetChanged, 0);
    EXPECT_EQ(log->linkRecordChanged, 0);
    EXPECT_TRUE(log->events.contains(QStringLiteral("StateChange"))); // the source's event still runs
    // The last enable sends one notification for everything that happened in between.
    ds.EnableControls();
    EXPECT_EQ(log->linkDataSetChanged, 1);
    EXPECT_FALSE(ds.ControlsDisabled());
}

TEST_F(DataSetEvents, FocusControlAsksTheLinks)
{
    log->takesFocus = true;
    name()->FocusControl();
    EXPECT_EQ(log->focused, name());
    // The answer tells whether a link took the focus, so it turns false once the link declines.
    EXPECT_TRUE(ds.focusControl(name()));
    log->takesFocus = false;
    EXPECT_FALSE(ds.focusControl(name()));
}

TEST_F(DataSetEvents, DataSourceFollowsItsSet)
{
    TDataSource other;
    EXPECT_EQ(other.State(), TDataSetState::Inactive);
    other.SetDataSet(&ds);
    EXPECT_EQ(other.State(), TDataSetState::Browse);
    ds.Edit();
    EXPECT_EQ(other.State(), TDataSetState::Edit);
    other.SetDataSet(nullptr);
    EXPECT_EQ(other.State(), TDataSetState::Inactive);
    {
        // This set dies before the source that points to it. The source has to drop its pointer by
        // then, or DataSet() would return a dangling one.
        auto shortLived = std::make_unique<TClientDataSet>();
        defineFields(*shortLived);
        other.SetDataSet(shortLived.get());
    }
    EXPECT_EQ(other.DataSet(), nullptr);
}

} // namespace
