// The table of remote methods: the same as docs/protocol.md's list, and every row complete
// (checked, audited when it writes). What each method does for each user is AccessTableTest's.
#include "RemoteMethods.h"
#include "TestPaths.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace server;

namespace {

// These words are compared letter by letter with the protocol page, so a change here needs the
// same change there. companyText also builds plurals from them.
QString rowName(RowKind kind)
{
    switch (kind) {
    case RowKind::Adjustment:
        return QStringLiteral("adjustment");
    case RowKind::Line:
        return QStringLiteral("account line");
    case RowKind::Entry:
        return QStringLiteral("linked entry");
    case RowKind::None:
        break;
    }
    // RowKind::None ends up here, so a rule that has a row argument but no row kind reads "the ?
    // of argument 2" and stands out in the comparison.
    return QStringLiteral("?");
}

// The protocol page's words for a row's rules.
QString companyText(const CompanyRule& c)
{
    // A negative index means the rule does not apply. The parts come in a fixed order (argument,
    // row, granted companies, change set), and the page has to list them in that order too.
    QStringList parts;
    if (c.argument >= 0) {
        parts << QStringLiteral("argument %1").arg(c.argument);
    }
    if (c.rowArgument >= 0) {
        parts << QStringLiteral("the %1 of argument %2").arg(rowName(c.row)).arg(c.rowArgument);
    }
    if (c.grantedOnly) {
        parts << QStringLiteral("the granted companies");
    }
    if (c.changeSet != RowKind::None) {
        const QString name = rowName(c.changeSet);
        // "linked entry" loses its y and becomes "linked entries"; "adjustment" and "account line"
        // just take an s.
        parts << QStringLiteral("the change set's %1")
                     .arg(name.endsWith(QLatin1Char('y')) ? name.chopped(1) + QStringLiteral("ies")
                                                          : name + QLatin1Char('s'));
    }
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral("; "));
}

QString auditText(const AuditRule& a)
{
    // The switch has no default, so a compiler that warns about unhandled enumerators can point at
    // a kind added without its words here.
    switch (a.kind) {
    case AuditRule::None:
        return QStringLiteral("—");
    case AuditRule::ChangeSet:
        return QStringLiteral("change set");
    case AuditRule::AdjustmentDeletion:
        return QStringLiteral("adjustment deletion");
    case AuditRule::LineEntriesDeletion:
        return QStringLiteral("line entries deletion");
    case AuditRule::StandardTable:
        return QStringLiteral("standard table");
    case AuditRule::PartBMovement:
        return QStringLiteral("Part B movement");
    case AuditRule::PartBBalance:
        return QStringLiteral("Part B balance");
    case AuditRule::EcdImport:
        return QStringLiteral("imported book");
    case AuditRule::PartBRegister:
        return QStringLiteral("Part B register");
    // The one kind whose text depends on the row: the sequence is named, so drawing from another
    // sequence than the page says is a difference.
    case AuditRule::Draw:
        return QStringLiteral("draw of ") + a.sequence;
    case AuditRule::TypedProfit:
        return QStringLiteral("typed profit");
    case AuditRule::LossRecord:
        return QStringLiteral("loss record");
    }
    return {};
}

// "name | kinds | by reference | effect | company | audit", as the page spells each.
QString described(const RemoteMethod& m)
{
    // The six cells stand in the page's column order, since documented() takes them by position.
    QStringList kinds;
    for (ArgKind k : m.args) {
        kinds << remoteMethods::kindName(k);
    }
    QStringList byRef;
    for (int i : m.byReference) {
        byRef << QString::number(i);
    }
    return QStringList{m.name,
                       kinds.isEmpty() ? QStringLiteral("none") : kinds.join(QStringLiteral(", ")),
                       byRef.isEmpty() ? QStringLiteral("—") : byRef.join(QStringLiteral(", ")),
                       m.effect == Effect::Writes ? QStringLiteral("writes") : QStringLiteral("reads"),
                       companyText(m.company),
                       auditText(m.audit)}
        .join(QStringLiteral(" | "));
}

// The rows of the page's "## Methods" table, described the same way (argument names dropped).
QStringList documented()
{
    QFile file(QString::fromUtf8(testsupport::sourceDir()) + QStringLiteral("/docs/protocol.md"));
    // EXPECT rather than ASSERT, because a fatal assertion can only return from a void function.
    // After a failed open the page is empty and the list comes back empty.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QString page = QString::fromUtf8(file.readAll());
    const qsizetype start = page.indexOf(QStringLiteral("\n## Methods\n"));
    EXPECT_GE(start, 0) << "docs/protocol.md has no \"## Methods\" section";
    // Searching from start + 1 steps over the newline that opens the "## Methods" heading itself;
    // from start the same heading would be found again and the section would be empty.
    const qsizetype end = page.indexOf(QStringLiteral("\n## "), start + 1);
    QStringList out;
    for (const QString& line : page.mid(start, end - start).split(QLatin1Char('\n'))) {
        // Only rows whose first cell opens with a backquoted name are methods; the heading, prose
        // and the table's header and ruler lines do not begin this way.
        if (!line.startsWith(QStringLiteral("| `"))) {
            continue;
        }
        QStringList cells = line.split(QLatin1Char('|'));
        for (QString& c : cells) {
            c = c.trimmed();
        }
        // The line begins with a bar, so the split leaves an empty cell at 0 and the six compared
        // cells are 1 to 6.
        cells = cells.mid(1, 6); // the answer column is prose
        cells[0].remove(QLatin1Char('`'));
        if (cells[1] != QLatin1String("none")) {
            QStringList kinds;
            for (const QString& arg : cells[1].split(QStringLiteral(", "))) {
                // An argument written "name: kind" keeps what follows the last ": "; one without a
                // colon is kept whole.
                kinds << arg.section(QStringLiteral(": "), -1);
            }
            cells[1] = kinds.join(QStringLiteral(", "));
        }
        out << cells.join(QStringLiteral(" | "));
    }
    return out;
}

} // namespace

TEST(RemoteMethods, TheTableIsTheProtocolPagesList)
{
    QStringList served;
    for (const RemoteMethod& m : remoteMethods::all()) {
        served << described(m);
    }
    const QStringList listed = documented();
    // Order counts as well as content: the table and the page must list the methods in the same
    // sequence. Joined into one text, a mismatch is printed by GoogleTest as a difference of
    // lines.
    EXPECT_EQ(served.join(QLatin1Char('\n')).toStdString(), listed.join(QLatin1Char('\n')).toStdString());
}

TEST(RemoteMethods, EveryRowIsCheckedAndEveryWriteAudited)
{
    QStringList names;
    for (const RemoteMethod& m : remoteMethods::all()) {
        SCOPED_TRACE(m.name.toStdString());
        EXPECT_FALSE(names.contains(m.name)) << "two rows of one name";
        names << m.name;
        // Compares addresses, so find() has to return the table's own row and not a copy or
        // another row of that name.
        EXPECT_EQ(remoteMethods::find(m.name), &m);
        EXPECT_NE(m.handler, nullptr);
        // A write leaves audit rows; a read none (it is not audited).
        EXPECT_EQ(m.effect == Effect::Writes, m.audit.kind != AuditRule::None);
        const CompanyRule& c = m.company;
        if (c.argument >= 0) {
            // Fatal, because at() below needs an index in range. It ends the whole test, so the
            // rows after a faulty one go unchecked in that run.
            ASSERT_LT(c.argument, m.args.size());
            EXPECT_EQ(m.args.at(c.argument), ArgKind::Text) << "a company is a text";
        }
        if (c.rowArgument >= 0) {
            ASSERT_LT(c.rowArgument, m.args.size());
            EXPECT_EQ(m.args.at(c.rowArgument), ArgKind::Number) << "a row is named by its number";
            EXPECT_NE(c.row, RowKind::None);
        }
        if (c.changeSet != RowKind::None) {
            ASSERT_FALSE(m.args.isEmpty());
            // The change set is expected as the first argument, and its audit kind and table must
            // agree with the company rule, so that what is checked is also what is logged.
            EXPECT_EQ(m.args.at(0), ArgKind::ChangeSet);
            EXPECT_EQ(m.audit.kind, AuditRule::ChangeSet);
            EXPECT_EQ(m.audit.table, c.changeSet) << "audited as another table than the one checked";
        }
        // Any argument that names a company or a row is checked: a method taking a company
        // text or a change set without its rule would serve every company.
        if (m.args.contains(ArgKind::ChangeSet)) {
            EXPECT_NE(c.changeSet, RowKind::None);
        }
        // Methods limited to the granted companies are exempt: their leading text may be something
        // other than a company.
        if (!m.args.isEmpty() && m.args.first() == ArgKind::Text && !c.grantedOnly) {
            EXPECT_EQ(c.argument, 0) << "a leading text is the company";
        }
        // These are positions in args, counted from 0.
        for (int i : m.byReference) {
            EXPECT_GE(i, 0);
            EXPECT_LT(i, m.args.size());
        }
    }
    // An unknown name gives a null pointer, not a default row.
    EXPECT_EQ(remoteMethods::find(QStringLiteral("ApagaTudo")), nullptr);
    EXPECT_EQ(remoteMethods::find(QStringLiteral("getproximocodigo")), nullptr) << "names are case-sensitive";
}
