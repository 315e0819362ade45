// The reads the desks make besides the module's methods: the lookups of the host's shared
// connection and block M of the Fiscal menu, so a desk needs no database of its own.
#include "LalurService.h"

#include "BlockMExport.h"
#include "BlockWriter.h"
#include "Database.h"
#include "FindingsPacket.h"
#include "PacketLayouts.h"
#include "RpcError.h"
#include "Values.h"

#include <cmath>

namespace server {

namespace {

// Turns a query's rows into a packet, matching columns to fields by position, so the SELECT must
// list them in the layout's order. The optional keep test sees the converted row; without one,
// each row is taken.
classlib::TDataPacket readRows(QSqlQuery& q, const classlib::TFieldDefs& fields,
                               const std::function<bool(const classlib::TRow&)>& keep = {})
{
    QVector<classlib::TRow> rows;
    while (q.next()) {
        classlib::TRow row(fields.size());
        for (int i = 0; i < fields.size(); ++i) {
            row[i] = values::fromColumn(q.value(i), fields.at(i).type);
        }
        if (!keep || keep(row)) {
            rows.append(std::move(row));
        }
    }
    // Ends the query before the callers commit their transaction; the rows are already copied by
    // then.
    q.finish();
    return classlib::TDataPacket(fields, std::move(rows));
}

[[noreturn]] void refuse(const QString& text)
{
    throw rpc::RpcError(rpc::ServerRefusal, text);
}

} // namespace

// Returns one company, or all of them when all is "T", limited to those the user is granted. A
// code that cannot be stored gives an empty packet without a query.
classlib::TDataPacket LalurService::getEmpresas(const QString& code, const QString& all, const UserAccess& user)
{
    const bool every = all == QLatin1String("T");
    if (!every && !values::isStorable(code)) {
        return classlib::TDataPacket(layouts::empresas(), {});
    }
    Transaction t(m_db, false);
    // With "T" the second test is true for each row and the code no longer matters; otherwise only
    // the comparison with CDEMPRESA can match.
    QSqlQuery& q = m_db.run(
        QStringLiteral("SELECT CDEMPRESA, NMEMPRESA FROM EMPRESA WHERE (CDEMPRESA = ? OR ? = 'T') ORDER BY CDEMPRESA"),
        {every ? QString() : code, every ? QStringLiteral("T") : QString()});
    // A company not granted is left out as if it were not stored.
    classlib::TDataPacket out =
        readRows(q, layouts::empresas(), [&](const classlib::TRow& row) { return user.grants(row.at(0).toString()); });
    t.commit();
    return out;
}

classlib::TDataPacket LalurService::getContasContabeis(const QString& company, const QString& code, const QString& all)
{
    const bool every = all == QLatin1String("T");
    if (!values::isStorable(company) || (!every && !values::isStorable(code))) {
        return classlib::TDataPacket(layouts::contCtbl(), {});
    }
    Transaction t(m_db, false);
    // IDTIPOCOME is selected twice because readRows fills fields by position and the column feeds
    // two of them. Only accounts with IDTIPOCONT 'A' are returned, even when one is asked for by
    // code.
    QSqlQuery& q = m_db.run(QStringLiteral("SELECT CDCONTCTBL, NMCONTCTBL, CDNVCONTCTBL, IDTIPOCONT, IDCONTCCUS, "
                                           "IDTIPOCOME, IDTIPOCOME FROM CONTCTBL "
                                           "WHERE CDEMPRESA = ? AND (CDCONTCTBL = ? OR ? = 'T') AND IDTIPOCONT = 'A' "
                                           "ORDER BY CDCONTCTBL, CDNVCONTCTBL"),
                            {company, every ? QString() : code, every ? QStringLiteral("T") : QString()});
    classlib::TDataPacket out = readRows(q, layouts::contCtbl());
    t.commit();
    return out;
}

// Checks the arguments before opening the transaction, then returns two values in fixed order: the
// file's text and the packet of findings.
QVariantList LalurService::getBlocoM(const QString& company, double year, const QString& taxes, const QString& periods,
                                     const QString& natures)
{
    // The year arrives as a double, so a fraction such as 2023.5 is refused here rather than cut
    // to 2023 by the int conversion below.
    if (std::trunc(year) != year || year < 1900 || year > 9999) {
        refuse(QStringLiteral("Ano inválido: %1.").arg(values::numberText(year)));
    }
    if (taxes != QLatin1String("IC") && taxes != QLatin1String("I") && taxes != QLatin1String("C")) {
        refuse(QStringLiteral("Tributo inválido: informe \"IC\", \"I\" (IRPJ) ou \"C\" (CSLL)."));
    }
    if (periods != QLatin1String("A") && periods != QLatin1String("T")) {
        refuse(QStringLiteral("Períodos inválidos: informe \"A\" (anual) ou \"T\" (trimestral)."));
    }
    ecf::RegisterSelection selection;
    selection.company = company;
    selection.year = int(year);
    // Only "IC", "I" and "C" get this far, so looking for each letter is enough: "IC" sets both
    // flags, and at least one is set.
    selection.irpj = taxes.contains(QLatin1Char('I'));
    selection.csll = taxes.contains(QLatin1Char('C'));
    // The whole register from the call's read transaction, one snapshot: a save that commits
    // meanwhile is wholly in it or not at all.
    Transaction t(m_db, false);
    try {
        const ecf::BlockMExport run(ecf::RegisterReader::read(m_db.handle(), selection),
                                    periods == QLatin1String("T") ? ecf::PeriodKind::Quarterly
                                                                  : ecf::PeriodKind::Annual,
                                    ecf::AccountNatures::fromText(natures));
        t.commit();
        // Latin-1 maps each byte of the file to one character, so encoding the text as Latin-1
        // again gives the same bytes.
        return {QString::fromLatin1(run.file()), QVariant::fromValue(ecf::findingsPacket(run.findings()))};
    } catch (const ecf::ReadError& e) {
        // A failed read reaches the caller as a refusal with its own message. Since refuse does
        // not return, no path leaves the method without a value.
        refuse(e.message());
    }
}

} // namespace server
