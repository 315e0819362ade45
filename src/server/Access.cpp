/*
 * Decides whether a user's call may run, from the companies granted to the user and the companies
 * its arguments lead to. Access::check tests the read-only flag first, then a company argument, a
 * row number and a change set, as the method's rule asks. The helpers look up the companies of
 * stored rows, following an entry to its line and a line to its adjustment. A refusal leaves as an
 * exception, a hidden row as a ready answer, and nullopt means the method runs.
 */
#include "Access.h"

#include "Database.h"
#include "Layouts.h"
#include "RpcError.h"
#include "Values.h"

#include <QSet>

namespace server {

namespace {

using Row = RowKind;

[[noreturn]] void refuse(const QString& text)
{
    throw rpc::RpcError(rpc::ServerRefusal, text);
}

// The companies a stored row belongs to: its own and those of the rows it hangs on.
QSet<QString> storedCompanies(Database& db, Row kind, double key)
{
    // Each statement yields two columns, the row's own company and that of the adjustment above
    // it, so one loop serves all kinds. An adjustment has nothing above it and selects its own
    // company twice.
    QString sql;
    switch (kind) {
    case Row::Adjustment:
        sql = QStringLiteral("SELECT L.CDEMPRESA, L.CDEMPRESA FROM LANCPARTEA L WHERE L.NRSEQLALURA = ?");
        break;
    case Row::Line:
        sql = QStringLiteral("SELECT C.CDEMPRESA, L.CDEMPRESA FROM CONTASLANCPARTEA C "
                             "LEFT JOIN LANCPARTEA L ON L.NRSEQLALURA = C.NRSEQLALURA WHERE C.NRSEQCONTLALURA = ?");
        break;
    case Row::Entry:
        sql = QStringLiteral("SELECT E.CDEMPRESA, L.CDEMPRESA FROM LANCCONTLALUR E "
                             "LEFT JOIN CONTASLANCPARTEA C ON C.NRSEQCONTLALURA = E.NRSEQCONTLALURA "
                             "LEFT JOIN LANCPARTEA L ON L.NRSEQLALURA = C.NRSEQLALURA WHERE E.NRSEQLANCLALURA = ?");
        break;
    case Row::None:
        return {};
    }
    QSet<QString> out;
    QSqlQuery& q = db.run(sql, {key});
    while (q.next()) {
        for (int i = 0; i < 2; ++i) {
            // The LEFT JOINs give null when the parent row is missing; a null names no company and
            // is left out.
            if (!q.value(i).isNull()) {
                out.insert(q.value(i).toString());
            }
        }
    }
    q.finish();
    return out;
}

// The movement of an adjustment may outlive it only within a call; its company counts too.
QSet<QString> movementCompanies(Database& db, double key)
{
    QSet<QString> out;
    const QVariant c = db.scalar(QStringLiteral("SELECT CDEMPRESA FROM MOVPARTEB WHERE NRSEQLALURA = ?"), {key});
    if (c.isValid() && !c.isNull()) {
        out.insert(c.toString());
    }
    return out;
}

bool allGranted(const UserAccess& user, const QSet<QString>& companies)
{
    // An empty set passes. A number that is not stored has no companies, so the call goes on and
    // the method itself answers for it.
    for (const QString& c : companies) {
        if (!user.grants(c)) {
            return false;
        }
    }
    return true;
}

QString noAccessToCompany(const UserAccess& user, const QString& company)
{
    return QStringLiteral("O usuário %1 não tem acesso à empresa %2. Nada foi gravado.").arg(user.shownName(), company);
}

const TableLayout& layoutOf(Row kind)
{
    switch (kind) {
    case Row::Line:
        return layouts::accountLines();
    case Row::Entry:
        return layouts::linkedEntries();
    default:
        return layouts::adjustments();
    }
}

// Every row of a change set: the companies it names, and those of the stored row and of the
// parent it hangs on, must be granted.
void checkDelta(Database& db, const UserAccess& user, Row kind, const classlib::TDelta& delta)
{
    const TableLayout& layout = layoutOf(kind);
    const int companyField = delta.fieldIndex(QStringLiteral("CDEMPRESA"));
    const int keyField = delta.fieldIndex(layout.key);
    const QString parentName = kind == Row::Line    ? QStringLiteral("NRSEQLALURA")
                               : kind == Row::Entry ? QStringLiteral("NRSEQCONTLALURA")
                                                    : QString();
    const int parentField = parentName.isEmpty() ? -1 : delta.fieldIndex(parentName);
    // Used only with a parent column: a line hangs on an adjustment, an entry on a line. For an
    // adjustment parentField is -1 and this value is never read.
    const Row parentKind = kind == Row::Line ? Row::Adjustment : Row::Line;
    for (const classlib::TDeltaRow& row : delta.rows()) {
        // Both sides are tested, so a row can neither be taken from a company that is not granted
        // nor moved into one. An insert or delete may leave one side empty, which is skipped.
        for (const classlib::TRow* values : {&row.oldValues, &row.newValues}) {
            if (values->isEmpty()) {
                continue;
            }
            if (companyField >= 0 && companyField < values->size()) {
                const QVariant c = values->at(companyField);
                if (c.isValid() && !c.isNull() && !user.grants(c.toString())) {
                    refuse(noAccessToCompany(user, c.toString()));
                }
            }
            QSet<QString> stored;
            double key = 0;
            if (keyField >= 0 && keyField < values->size()) {
                if (const auto k = values::number(values->at(keyField))) {
                    key = *k;
                    stored += storedCompanies(db, kind, *k);
                }
            }
            if (parentField >= 0 && parentField < values->size()) {
                if (const auto p = values::number(values->at(parentField))) {
                    stored += storedCompanies(db, parentKind, *p);
                }
            }
            // The row and its parent are looked up in the database, since the company written in
            // the change set may differ from the stored one.
            if (!allGranted(user, stored)) {
                refuse(QStringLiteral("%1 %2 não está entre os dados das empresas liberadas para o usuário %3. "
                                      "Nada foi gravado.")
                           .arg(layout.recordName, values::numberText(key), user.shownName()));
            }
        }
    }
}

} // namespace

std::optional<QVariant> Access::check(Database& db, const UserAccess& user, const RemoteMethod& method,
                                      const QVariantList& args)
{
    const CompanyRule& rule = method.company;
    if (method.effect == Effect::Writes && user.readOnly) {
        refuse(QStringLiteral("O usuário %1 tem acesso somente para leitura. Nada foi gravado.").arg(user.shownName()));
    }
    // Stands after the read-only test, so a user granted all companies is still refused writes
    // when read-only.
    if (user.allCompanies) {
        return std::nullopt;
    }
    if (rule.argument >= 0) {
        const QVariant& c = args.at(rule.argument);
        // An argument that is not text is tested as an empty company code, so it goes through
        // grants() like the others.
        const QString company = values::isText(c) ? c.toString() : QString();
        if (!user.grants(company)) {
            refuse(noAccessToCompany(user, company));
        }
    }
    if (rule.rowArgument >= 0) {
        if (const auto key = values::number(args.at(rule.rowArgument))) {
            QSet<QString> companies = storedCompanies(db, rule.row, *key);
            if (rule.row == Row::Adjustment) {
                companies += movementCompanies(db, *key);
            }
            if (!allGranted(user, companies)) {
                // Without an answer of its own in the rule, the method is reported as done (true)
                // though it did not run.
                return rule.unseenRowAnswer ? rule.unseenRowAnswer() : QVariant(true);
            }
        }
    }
    if (rule.changeSet != Row::None) {
        checkDelta(db, user, rule.changeSet, args.at(0).value<classlib::TDelta>());
    }
    return std::nullopt;
}

} // namespace server
