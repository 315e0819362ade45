#pragma once

#include "DataPacket.h"
#include "Users.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>

namespace server {

class LalurService;

// The kind of an argument on the wire. A text may also be null (read as an empty text).
enum class ArgKind { Text, Number, Date, DateOrNull, ChangeSet, Packet };

// The stored rows a call may concern.
enum class RowKind { None, Adjustment, Line, Entry };

enum class Effect { Reads, Writes };

// Which company a call concerns, as the access check finds it: a company argument, the
// company of a stored row named by its number (and of the rows it hangs on), or the companies
// of a change set's rows. A method that lists rows of several companies answers only those of
// the granted ones (`granted()`: its handler filters by MethodArgs::user()). A method that
// concerns no company (a number draw, the standard tables) says so with `none()`.
struct CompanyRule {
    int argument = -1;    // the argument holding a company code
    int rowArgument = -1; // the argument holding the number of a stored row of kind `row`
    RowKind row = RowKind::None;
    RowKind changeSet = RowKind::None; // argument 0 is a change set of that table
    // The answer for a row the user may not see, the same as for a number not stored
    // (null: true).
    QVariant (*unseenRowAnswer)() = nullptr;
    bool grantedOnly = false; // the answer holds only rows of granted companies

    static CompanyRule none() { return {}; }
    static CompanyRule granted() { return {-1, -1, RowKind::None, RowKind::None, nullptr, true}; }
    static CompanyRule ofArgument(int i) { return {i, -1, RowKind::None, RowKind::None, nullptr}; }
    static CompanyRule ofRow(int i, RowKind kind, QVariant (*answer)() = nullptr)
    {
        return {-1, i, kind, RowKind::None, answer};
    }
    static CompanyRule ofArgumentAndRow(int company, int i, RowKind kind)
    {
        return {company, i, kind, RowKind::None, nullptr};
    }
    static CompanyRule ofChangeSet(RowKind kind) { return {-1, -1, RowKind::None, kind, nullptr}; }
};

// What a writing call's audit looks at before and after it runs (see AuditScope).
struct AuditRule {
    enum Kind {
        None,                // a read: not audited
        ChangeSet,           // the change set's rows (and, for adjustments, movement and balances)
        AdjustmentDeletion,  // argument 0: an adjustment whose lines and entries go
        LineEntriesDeletion, // argument 0: an account line whose entries go
        StandardTable,       // argument 1 selects the tax whose standard table is replaced
        PartBMovement,       // arguments 0, 1: the adjustment's movement and balances
        PartBBalance,        // arguments 0, 3: the account's balances
        Draw,                // the sequence `sequence`
        EcdImport,           // argument 0: the company's imported books (one row per import)
        PartBRegister,       // argument 0: the company's Part B accounts, openings or movements
        TypedProfit,         // arguments 0 to 3: the typed accounting profit of a company, year, period, tax
        LossRecord,          // arguments 0, 3: the company's Part B accounts and movements of the tax
    };
    Kind kind = None;
    RowKind table = RowKind::None; // ChangeSet: the change set's table
    QString sequence;              // Draw: the sequence drawn
};

struct RemoteMethod;

// A call's arguments, their count and kinds checked against the method's row before anything
// runs (RpcError(InvalidParams) naming the argument otherwise), and the user it runs for.
class MethodArgs {
public:
    MethodArgs(const RemoteMethod& method, QVariantList& args, const UserAccess& user);
    QString text(int i) const;
    double number(int i) const;
    double date(int i) const;                        // a day count
    std::optional<double> optionalDate(int i) const; // DateOrNull: none for a null
    classlib::TDelta changeSet(int i) const;
    classlib::TDataPacket packet(int i) const;
    // Writes back an argument passed by reference.
    void set(int i, const QVariant& value) { m_args[i] = value; }
    // For a method whose rows are filtered to the user's companies (CompanyRule::granted()).
    const UserAccess& user() const { return m_user; }

private:
    QVariantList& m_args;
    const UserAccess& m_user;
};

// One remote method: everything the dispatch, the access check and the audit need to know.
struct RemoteMethod {
    QString name;
    QList<ArgKind> args;
    QList<int> byReference; // arguments that go back with the answer
    Effect effect;
    CompanyRule company;
    AuditRule audit;
    QVariant (*handler)(LalurService&, MethodArgs&);
};

namespace remoteMethods {
// Every method served, in the order docs/protocol.md lists them.
const QList<RemoteMethod>& all();
// The method's row; null for a name that has none (such a call is refused).
const RemoteMethod* find(const QString& name);
QString kindName(ArgKind kind);
} // namespace remoteMethods

} // namespace server
