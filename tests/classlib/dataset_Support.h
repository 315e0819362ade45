/*
 * Gives the record-set tests one common shape of data and a record of the events a set fires.
 * defineFields declares the shape on a set, while packetOf and row build data for it without one;
 * rows are positional, so all three have to agree on the order NAME, VALUE, DAY. names reads a set
 * back through its cursor. EventLog writes the set's handlers and the data source's signals into a
 * single list, so their relative order can be compared too.
 */
#pragma once

// Small fixtures shared by the record-set tests: a three-field set and an event recorder.
#include "ClientDataSet.h"

#include <QStringList>

namespace dataset_test {

using namespace classlib;

// NAME text 10, VALUE number, DAY date-time.
inline void defineFields(TClientDataSet& ds)
{
    ds.AddField(QStringLiteral("NAME"), TFieldType::String, 10);
    ds.AddField(QStringLiteral("VALUE"), TFieldType::Float);
    ds.AddField(QStringLiteral("DAY"), TFieldType::DateTime);
}

inline TDataPacket packetOf(const QVector<TRow>& rows)
{
    // Names, types, sizes and order must equal those of defineFields, as tests compare this packet
    // directly with what a set returns.
    return TDataPacket({{QStringLiteral("NAME"), TFieldType::String, 10},
                        {QStringLiteral("VALUE"), TFieldType::Float, 0},
                        {QStringLiteral("DAY"), TFieldType::DateTime, 0}},
                       rows);
}

inline TRow row(const QString& name, double value, double day = 45000)
{
    return TRow{name, value, day};
}

// Names of the visible rows in cursor order (walks with First/Next).
inline QStringList names(TClientDataSet& ds)
{
    // Moves the cursor and leaves it on the last visible row with Eof set. A null name is listed
    // as an empty text.
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        out << ds.FieldByName(QStringLiteral("NAME"))->AsString();
    }
    return out;
}

// Records every event of a set and of one data source bound to it.
class EventLog : public TDataLink {
public:
    explicit EventLog(TClientDataSet& ds) : source(nullptr, QStringLiteral("dsTest"))
    {
        // Makes one handler for each event name. It keeps only the pointer, which is enough for
        // the string literals passed below.
        auto rec = [this](const char* name) {
            return [this, name](TClientDataSet*) { events << QString::fromLatin1(name); };
        };
        ds.BeforeInsert = rec("BeforeInsert");
        ds.AfterInsert = rec("AfterInsert");
        ds.OnNewRecord = rec("OnNewRecord");
        ds.BeforeEdit = rec("BeforeEdit");
        ds.AfterEdit = rec("AfterEdit");
        ds.BeforePost = rec("BeforePost");
        ds.AfterPost = rec("AfterPost");
        ds.BeforeCancel = rec("BeforeCancel");
        ds.AfterCancel = rec("AfterCancel");
        ds.BeforeDelete = rec("BeforeDelete");
        ds.AfterDelete = rec("AfterDelete");
        ds.BeforeScroll = rec("BeforeScroll");
        ds.AfterScroll = rec("AfterScroll");
        source.OnStateChange = [this](QObject*) { events << QStringLiteral("StateChange"); };
        source.OnDataChange = [this](QObject*, TField* f) {
            events << (f != nullptr ? QStringLiteral("DataChange:") + f->FieldName() : QStringLiteral("DataChange"));
        };
        source.SetDataSet(&ds);
        source.addLink(this);
        // Drops whatever the binding itself fired, so the list starts with the test's own actions.
        events.clear();
    }
    ~EventLog() override { source.removeLink(this); }

    // Link calls are only counted, which keeps them out of the compared event order.
    void dataSetChanged() override { ++linkDataSetChanged; }
    void recordChanged(TField*) override { ++linkRecordChanged; }
    void updateRecord() override
    {
        if (failUpdateRecord) {
            throw EDatabaseError(QStringLiteral("editor text rejected"));
        }
    }
    bool focusControl(TField* field) override
    {
        focused = field;
        return takesFocus;
    }

    TDataSource source;
    QStringList events;
    int linkDataSetChanged = 0;
    int linkRecordChanged = 0;
    bool failUpdateRecord = false;
    bool takesFocus = true;
    TField* focused = nullptr;
};

} // namespace dataset_test
