#pragma once

#include "DataPacket.h"
#include "Exceptions.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace classlib {

class TClientDataSet;
class TDataSource;
class TField;

enum class TDataSetState { Inactive, Browse, Edit, Insert };
enum class TAlignment { LeftJustify, RightJustify, Center };
enum class TLocateOption { CaseInsensitive, PartialKey };
using TLocateOptions = QList<TLocateOption>;

using TDataSetNotifyEvent = std::function<void(TClientDataSet* dataSet)>;
using TFieldNotifyEvent = std::function<void(TField* sender)>;
// displayText: true when the text is for display, false when it is offered for editing.
using TFieldGetTextEvent = std::function<void(TField* sender, QString& text, bool displayText)>;
using TFieldSetTextEvent = std::function<void(TField* sender, const QString& text)>;

// One change to a record set's rows, values in field order.
struct TRowChange {
    TDeltaRow::Op op = TDeltaRow::Op::Insert;
    TRow oldValues; // Update, Delete
    TRow newValues; // Insert, Update
};

// One column of a record set, reading and writing the current row (or the edit buffer).
// Writing while the set browses raises EDatabaseError.
class TField {
public:
    TField(TClientDataSet* owner, TFieldDef def);

    const QString& FieldName() const { return m_def.name; }
    TFieldType DataType() const { return m_def.type; }
    int Size() const { return m_def.size; }
    const TFieldDef& Def() const { return m_def; }
    TClientDataSet* DataSet() const { return m_dataSet; }
    int Index() const; // position in the record set's field list

    // Value of the current row: QString, double, or null (invalid QVariant).
    QVariant Value() const;
    void SetValue(const QVariant& v); // converts to the field's kind; a text longer than Size is cut

    bool IsNull() const;
    void Clear();
    QString AsString() const; // null -> ""; numbers in the C locale shortest form; dates dd/MM/yyyy
    void SetAsString(const QString& s);
    double AsFloat() const; // null -> 0
    void SetAsFloat(double v);
    double AsDateTime() const; // day count; null -> 0
    void SetAsDateTime(double days);
    QDateTime AsQDateTime() const;
    void SetAsQDateTime(const QDateTime& dt);
    void SetAsQDate(const QDate& d);

    // Text as shown (DisplayText) or offered for editing (EditText): OnGetText when bound,
    // else the kind's default with DisplayFormat/EditFormat.
    QString DisplayText() const;
    QString EditText() const;
    // Text typed by the user: OnSetText when bound, else the kind's default conversion
    // (empty text clears the field).
    void SetText(const QString& text);

    // Moves the focus to the control that shows this field (and selects its grid column).
    void FocusControl();

    // Properties.
    QString DisplayLabel; // empty: the field name is the title
    bool Visible = true;
    bool ReadOnly = false;
    TAlignment Alignment = TAlignment::LeftJustify; // set from the kind at creation
    QString DisplayFormat;
    QString EditFormat;
    QString EditMask;
    bool Currency = false;
    int DisplayWidth = 0; // characters; 0 = from Size
    QString KeyFields;    // informative ("A;B;C")

    // Events.
    TFieldNotifyEvent OnChange;
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;

    QString DisplayName() const { return DisplayLabel.isEmpty() ? m_def.name : DisplayLabel; }
    QString defaultText(bool displayText) const;

private:
    TClientDataSet* m_dataSet;
    TFieldDef m_def;
    mutable int m_index = -1; // cached position in the owner's field list
};

// Implemented by data-aware controls: the record set tells them what happened.
class TDataLink {
public:
    virtual ~TDataLink();
    virtual void dataSetChanged() {}             // rows replaced, scrolled, filtered, inserted, deleted
    virtual void recordChanged(TField* field) {} // a value of the current row changed (nullptr: all)
    virtual void stateChanged() {}
    virtual void updateRecord() {}                             // write a pending editor text into its field (may throw)
    virtual bool focusControl(TField* field) { return false; } // true when it took the focus
};

// Binds controls to a record set and reports its state changes.
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* parent = nullptr, const QString& name = {});
    ~TDataSource() override;

    TClientDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TClientDataSet* ds);
    TDataSetState State() const;

    std::function<void(QObject* sender)> OnStateChange;
    std::function<void(QObject* sender, TField* field)> OnDataChange; // field nullptr: row/set changed

    void addLink(TDataLink* link);
    void removeLink(TDataLink* link);
    const std::vector<TDataLink*>& links() const { return m_links; }

    // Called by the record set.
    void notifyDataSetChanged();
    void notifyRecordChanged(TField* field);
    void notifyStateChanged();
    void notifyUpdateRecord();
    bool notifyFocusControl(TField* field);
    // OnStateChange alone: used while the set's controls are disabled.
    void fireStateChange();
    // The set is going away: forget it without notifying anyone.
    void dataSetDestroyed() { m_dataSet = nullptr; }

private:
    TClientDataSet* m_dataSet = nullptr;
    std::vector<TDataLink*> m_links;
};

// The client record set: rows in memory, change log, index order, filter.
// Event order follows the class library: an exception in an event that runs before an
// operation (BeforeInsert, BeforeEdit, BeforePost, BeforeCancel, BeforeDelete, BeforeScroll,
// OnNewRecord) stops the operation and leaves the state as it was.
class TClientDataSet : public QObject {
    Q_OBJECT
public:
    explicit TClientDataSet(QObject* parent = nullptr, const QString& name = {});
    ~TClientDataSet() override;

    // Field definitions (persistent fields), added before CreateDataSet.
    TField* AddField(const QString& name, TFieldType type, int size = 0);
    TField* FieldByName(const QString& name) const; // raises EDatabaseError when absent
    TField* FindField(const QString& name) const;   // nullptr when absent
    const std::vector<std::unique_ptr<TField>>& Fields() const { return m_fields; }
    TFieldDefs FieldDefs() const;

    void CreateDataSet(); // open and empty
    void Close();
    bool Active() const { return m_state != TDataSetState::Inactive; }
    void EmptyDataSet();

    // All rows whatever the filter, current values, in index order. The packet remembers
    // the point of this set's row history it was read at.
    TDataPacket Data() const;
    // Replaces all rows (bound by field name; defines the fields when none exist), clears
    // the change log, opens in browse on the first visible row and fires AfterScroll.
    // A packet from the set this one copied last, when neither changed otherwise since,
    // costs only the changes made to the source in between.
    void SetData(const TDataPacket& packet);

    // Row history, for figures kept up to date from what changed: the rows are replaced as a
    // whole at a new lineage; each insert, change or deletion of a row counts one version.
    quint64 RowsLineage() const;
    quint64 RowsVersion() const;
    // The changes after `version` of `lineage`, oldest first; false when they are no longer
    // all kept (or the rows were replaced since): read the rows again then.
    bool ChangesSince(quint64 lineage, quint64 version, QVector<TRowChange>* out) const;
    // Whether a row (in field order) passes the filter now in force.
    bool InFilter(const TRow& row) const;

    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const; // visible rows (within the filter)
    TDataSetState State() const { return m_state; }
    bool Modified() const { return m_modified; }

    void Insert();
    void Append();
    void Edit(); // on an empty set it inserts
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode(); // posts a modified edit, cancels an untouched one

    bool Locate(const QString& keyFields, const QVariantList& values, TLocateOptions options = {});
    bool Locate(const QString& keyFields, const QVariant& value, TLocateOptions options = {})
    {
        return Locate(keyFields, QVariantList{value}, options);
    }

    QString Filter() const { return m_filter; }
    void SetFilter(const QString& filter); // "FIELD = number" or "FIELD = 'text'"; else EDatabaseError
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool on);

    QString IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString& names);

    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    int RecNo() const;        // 1-based among visible rows; 0 when empty
    void SetRecNo(int recNo); // scrolls, with the scroll events

    void DisableControls(); // nestable
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // Change log.
    bool LogChanges = true;
    int ChangeCount() const;
    TDelta GetDelta() const; // one row per changed row, folded; deletes carry the originals
    TDelta Delta() const { return GetDelta(); }
    // The newest change written to the change log: its kind and the row's values before it
    // (field order; empty for an insert). False when nothing is logged.
    bool LastLoggedChange(TDeltaRow::Op* op, TRow* oldValues) const;
    void MergeChangeLog();
    void CancelUpdates(); // undo every logged change

    // Events.
    TDataSetNotifyEvent BeforeInsert, AfterInsert, OnNewRecord, BeforeEdit, AfterEdit, BeforePost, AfterPost,
        BeforeCancel, AfterCancel, BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;

    // For grids: read a visible row without moving the cursor or firing events. Field reads
    // (and OnGetText handlers) see that row while fn runs.
    void withVisibleRow(int row0, const std::function<void()>& fn) const;
    int currentVisibleRow() const; // 0-based, -1 when none

    // Data sources bound to this set (kept by TDataSource).
    void attachDataSource(TDataSource* ds);
    void detachDataSource(TDataSource* ds);
    bool focusControl(TField* field);

    // Used by TField.
    QVariant fieldValue(int fieldIndex) const;
    const QVariant& fieldValueRef(int fieldIndex) const; // valid until the row changes
    void setFieldValue(int fieldIndex, const QVariant& v);

private:
    struct Impl;
    void checkActive() const;
    void fire(const TDataSetNotifyEvent& event);
    void setState(TDataSetState state);
    void linksDataSetChanged();
    void linksRecordChanged(TField* field);
    void linksUpdateRecord();
    void doInsert(bool append);
    void discardEdit();               // drops a pending edit or insert, no events
    void moveTo(int visibleRow);      // BeforeScroll, move, links, AfterScroll
    void placeCursor(int visibleRow); // sets the cursor and Eof/Bof, no events
    void resolveIndex();
    void resolveFilter();
    void rebuildView(); // filter and cursor after the rows were replaced
    void logChange(TDeltaRow::Op op, quint64 id, const TRow& oldValues, const TRow& newValues, int position);
    bool replayCopy(const TDataPacket& packet); // SetData through the source's row feed
    void rememberCopy(const TDataPacket& packet, bool keptAsCame);

    std::unique_ptr<Impl> d;
    std::vector<std::unique_ptr<TField>> m_fields;
    std::vector<TDataSource*> m_dataSources;
    TDataSetState m_state = TDataSetState::Inactive;
    bool m_modified = false;
    bool m_eof = true;
    bool m_bof = true;
    int m_disableCount = 0;
    QString m_filter;
    bool m_filtered = false;
    QString m_indexFieldNames;
};

// The application's one locale (pt_BR): separators of "#,##0.00" and weekday names follow it.
const QLocale& appLocale();
// Formats a number with a pattern such as "#,##0.00" or "0.00" in the application's locale.
QString FormatFloat(const QString& pattern, double value);

} // namespace classlib
