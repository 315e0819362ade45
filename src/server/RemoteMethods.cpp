/*
 * Serves the remote calls on LalurService from one table: each row describes a method to the
 * dispatch, the access check and the audit, and carries the lambda that runs it. For a call,
 * find() gives the row, building MethodArgs from that row checks the received arguments, and then
 * the row's handler reads them through the typed accessors. That order matters, because the
 * accessors unpack values without checking them again. A handler whose argument goes back changed
 * stores it with set() in the caller's own list. The table and its name index are built once and
 * stay unchanged, so pointers to rows remain valid.
 */
#include "RemoteMethods.h"

#include "LalurService.h"
#include "Layouts.h"
#include "RpcError.h"
#include "Values.h"

#include <QHash>

namespace server {

namespace {

using A = ArgKind;
using R = RowKind;
using C = CompanyRule;

// Being [[noreturn]], it lets the checks below go straight on to use a value after testing it:
// past `if (!n) badArgs(...)`, n is known to hold a number.
[[noreturn]] void badArgs(const QString& method, const QString& text)
{
    // The two-argument arg() fills both places in one pass, so a percent sign inside the text is
    // not taken for another placeholder.
    throw rpc::RpcError(rpc::InvalidParams, QStringLiteral("%1: %2").arg(method, text));
}

// What getContasLancParteA answers for an adjustment that is not stored.
QVariant noLinesNorEntries()
{
    // The order is part of the answer: first the packet of account lines, then the packet of
    // linked entries, both with their columns and no rows. A caller can therefore unpack it like
    // the answer for a stored adjustment.
    return QVariantList{QVariant::fromValue(classlib::TDataPacket(layouts::contasLancParteA(), {})),
                        QVariant::fromValue(classlib::TDataPacket(layouts::lancCont(), {}))};
}

// The table given here has to be the one given to CompanyRule::ofChangeSet() in the same row, as
// in setLancConta, where both say Entry; otherwise access would be checked against one table and
// the audit would look at another.
AuditRule auditChangeSet(RowKind table)
{
    return {AuditRule::ChangeSet, table, {}};
}

// The sequence is named as in the SEQUENCIA table (NRSEQLALURA, NRSEQCONTLALURA, NRSEQLANCLALURA),
// since that text is all the rule carries about what was drawn.
AuditRule auditDraw(const QString& sequence)
{
    return {AuditRule::Draw, RowKind::None, sequence};
}

// For the kinds that need neither a table nor a sequence. ChangeSet and Draw go through the two
// helpers above, because here their table would stay None and their sequence empty.
AuditRule audit(AuditRule::Kind kind)
{
    return {kind, RowKind::None, {}};
}

// One row per method. A method with no row here is not served.
const QList<RemoteMethod>& table()
{
    // Built on the first call and kept until the program ends. The fields follow RemoteMethod's
    // order: name, argument kinds, by-reference positions, effect, company rule, audit rule,
    // handler. The positions a handler reads must agree with the kinds declared in its row:
    // x.number(1) needs A::Number in second place, because only that declaration makes the
    // constructor check it. Changing an argument list thus means changing the handler, the
    // by-reference positions and the positions in the company rule together.
    static const QList<RemoteMethod> rows{
        {QStringLiteral("GetLancParteA"),
         {A::Text, A::Date, A::Date, A::Text},
         {},
         Effect::Reads,
         C::ofArgument(0),
         audit(AuditRule::None),
         [](LalurService& s, MethodArgs& x) {
             return QVariant(s.GetLancParteA(x.text(0), x.date(1), x.date(2), x.text(3)));
         }},
        {QStringLiteral("getContasLancParteA"),
         {A::Number},
         {},
         Effect::Reads,
         C::ofRow(0, R::Adjustment, noLinesNorEntries),
         audit(AuditRule::None),
         [](LalurService& s, MethodArgs& x) { return QVariant(s.getContasLancParteA(x.number(0))); }},
        {QStringLiteral("getProximoCodigo"),
         {},
         {},
         Effect::Writes,
         C::none(),
         auditDraw(QStringLiteral("NRSEQLALURA")),
         [](LalurService& s, MethodArgs&) { return QVariant(s.getProximoCodigo()); }},
        {QStringLiteral("getProximoCodigoConta"),
         {},
         {},
         Effect::Writes,
         C::none(),
         auditDraw(QStringLiteral("NRSEQCONTLALURA")),
         [](LalurService& s, MethodArgs&) { return QVariant(s.getProximoCodigoConta()); }},
        {QStringLiteral("getProximoCodigoLanc"),
         {},
         {},
         Effect::Writes,
         C::none(),
         auditDraw(QStringLiteral("NRSEQLANCLALURA")),
         [](LalurService& s, MethodArgs&) { return QVariant(s.getProximoCodigoLanc()); }},
        {QStringLiteral("setLancamento"),
         {A::ChangeSet},
         {},
         Effect::Writes,
         C::ofChangeSet(R::Adjustment),
         auditChangeSet(R::Adjustment),
         [](LalurService& s, MethodArgs& x) { return QVariant(s.setLancamento(x.changeSet(0))); }},
        {QStringLiteral("setContasLancParteA"),
         {A::ChangeSet},
         {},
         Effect::Writes,
         C::ofChangeSet(R::Line),
         auditChangeSet(R::Line),
         [](LalurService& s, MethodArgs& x) { return QVariant(s.setContasLancParteA(x.changeSet(0))); }},
        {QStringLiteral("setLancConta"),
         {A::ChangeSet},
         {},
         Effect::Writes,
         C::ofChangeSet(R::Entry),
         auditChangeSet(R::Entry),
         [](LalurService& s, MethodArgs& x) { return QVariant(s.setLancConta(x.changeSet(0))); }},
        {QStringLiteral("ExcluiLancLalur"),
         {A::Number},
         {},
         Effect::Writes,
         C::ofRow(0, R::Adjustment),
         audit(AuditRule::AdjustmentDeletion),
         [](LalurService& s, MethodArgs& x) { return QVariant(s.ExcluiLancLalur(x.number(0))); }},
        {QStringLiteral("ExcluiLancamentosConta"),
         {A::Number},
         {},
         Effect::Writes,
         C::ofRow(0, R::Line),
         audit(AuditRule::LineEntriesDeletion),
         [](LalurService& s, MethodArgs& x) { return QVariant(s.ExcluiLancamentosConta(x.number(0))); }},
        {QStringLiteral("setTabelas"),
         {A::Packet, A::Text},
         {},
         Effect::Writes,
         C::none(),
         audit(AuditRule::StandardTable),
         [](LalurService& s, MethodArgs& x) { return QVariant(s.setTabelas(x.packet(0), x.text(1))); }},
        // The dates go back as received.
        {QStringLiteral("getLancContAut"),
         {A::Text, A::Text, A::Date, A::Date},
         {2, 3},
         Effect::Reads,
         C::ofArgument(0),
         audit(AuditRule::None),
         [](LalurService& s, MethodArgs& x) {
             // There is no set() here: positions 2 and 3 are listed as by reference, and the
             // caller's list still holds the variants it came with.
             return QVariant::fromValue(s.getLancContAut(x.text(0), x.text(1), x.date(2), x.date(3)));
         }},
        {QStringLiteral("getPesqLancCont"),
         {A::Text, A::Date, A::Text},
         {},
         Effect::Reads,
         C::ofArgument(0),
         audit(AuditRule::None),
         [](LalurService& s, MethodArgs& x) {
             return QVariant::fromValue(s.getPesqLancCont(x.text(0), x.date(1), x.text(2)));
         }},
        {QStringLiteral("ValidaLancCont"),
         {A::Text, A::Text, A::Text},
         {},
         Effect::Reads,
         C::ofArgument(0),
         audit(AuditRule::None),
         [](LalurService& s, MethodArgs& x) { return QVariant(s.ValidaLancCont(x.text(0), x.text(1), x.text(2))); }},
        {QStringLiteral("AtualizaParteB"),
         {A::Text, A::Number},
         {},
         Effect::Writes,
         C::ofArgumentAndRow(0, 1, R::Adjustment),
         audit(AuditRule::PartBMovement),
         [](LalurService& s, MethodArgs& x) { return QVariant(s.AtualizaParteB(x.text(0), x.number(1))); }},
        {QStringLiteral("ApagaParteB"),
         {A::Text, A::Number},
         {},
         Effect::Writes,
         C::ofArgumentAndRow(0, 1, R::Adjustment),
         audit(AuditRule::PartBMovement),
         [](LalurService& s, MethodArgs& x) { return QVariant(s.ApagaParteB(x.text(0), x.number(1))); }},
        // The former Part B account goes back as stored.
        {QStringLiteral("AtualizaSaldoParteB"),
         {A::Text, A::Number, A::Text, A::Text},
         {3},
         Effect::Writes,
         C::ofArgument(0),
         audit(AuditRule::PartBBalance),
         [](LalurService& s, MethodArgs& x) {
             // A local variable, since text() returns a copy and a change made to that copy would
             // not reach the argument list.
             QString account = x.text(3);
             const bool ok = s.AtualizaSaldoParteB(x.text(0), x.number(1), x.text(2), account);
             // Written back whatever ok says, so a false answer also carries the account as the
             // service left it. An exception from the service skips this line and the argument
             // keeps its received value.
             x.set(3, account);
             return QVariant(ok);
         }},
        // The company's ECD in pieces; the last one imports it (one audit row: the book imported).
        {QStringLiteral("ImportaECD"),
         {A::Text, A::Text, A::Text, A::Text, A::Number, A::Number},
         {2},
         Effect::Writes,
         C::ofArgument(0),
         audit(AuditRule::EcdImport),
         [](LalurService& s, MethodArgs& x) {
             QString token = x.text(2);
             // The answer is held until the token has been written back: set() has to follow the
             // call, or position 2 would return the token as it was received.
             const QVariant answer = s.ImportaECD(x.text(0), x.text(1), token, x.text(3), x.number(4), x.number(5));
             x.set(2, token);
             return answer;
         }},
        // Part B's own register (LalurServiceParteB.cpp): each call names its company first; a
        // movement named by number is written only when it belongs to that company.
        {QStringLiteral("GetParteB"),
         {A::Text, A::Number, A::Text},
         {},
         Effect::Reads,
         C::ofArgument(0),
         audit(AuditRule::None),
         [](LalurService& s, MethodArgs& x) { return QVariant(s.GetParteB(x.text(0), x.number(1), x.text(2))); }},
        {QStringLiteral("getControleParteB"),
         {A::Text, A::Number, A::Text, A::Text},
         {},
         Effect::Reads,
         C::ofArgument(0),
         audit(AuditRule::None),
         [](LalurService& s, MethodArgs& x) {
             return QVariant::fromValue(s.getControleParteB(x.text(0), x.number(1), x.text(2), x.text(3)));
         }},
        {QStringLiteral("setContaParteB"),
         {A::Text, A::Text, A::Text, A::Text, A::Date, A::Text, A::DateOrNull, A::Text, A::Number, A::Number, A::Text},
         {},
         Effect::Writes,
         C::ofArgument(0),
         audit(AuditRule::PartBRegister),
         [](LalurService& s, MethodArgs& x) {
             // Position 6 is the one declared DateOrNull, hence optionalDate(): a null there
             // arrives as no value, while date() would unpack an empty result.
             return QVariant(s.setContaParteB(x.text(0), x.text(1), x.text(2), x.text(3), x.date(4), x.text(5),
                                              x.optionalDate(6), x.text(7), x.number(8), x.number(9), x.text(10)));
         }},
        {QStringLiteral("ExcluiContaParteB"),
         {A::Text, A::Text, A::Text},
         {},
         Effect::Writes,
         C::ofArgument(0),
         audit(AuditRule::PartBRegister),
         [](LalurService& s, MethodArgs& x) { return QVariant(s.ExcluiContaParteB(x.text(0), x.text(1), x.text(2))); }},
        {QStringLiteral("setLancParteB"),
         {A::Text, A::Number, A::Date, A::Text, A::Text, A::Number, A::Text, A::Text, A::Text, A::Text},
         {},
         Effect::Writes,
         C::ofArgument(0),
         audit(AuditRule::PartBRegister),
         [](LalurService& s, MethodArgs& x) {
             return QVariant(s.setLancParteB(x.text(0), x.number(1), x.date(2), x.text(3), x.text(4), x.number(5),
                                             x.text(6), x.text(7), x.text(8), x.text(9)));
         }},
        {QStringLiteral("ExcluiLancParteB"),
         {A::Text, A::Number},
         {},
         Effect::Writes,
         C::ofArgument(0),
         audit(AuditRule::PartBRegister),
         [](LalurService& s, MethodArgs& x) { return QVariant(s.ExcluiLancParteB(x.text(0), x.number(1))); }},
        {QStringLiteral("CopiaSaldosParteB"),
         {A::Text, A::Number, A::Text, A::Text},
         {},
         Effect::Writes,
         C::ofArgument(0),
         audit(AuditRule::PartBRegister),
         [](LalurService& s, MethodArgs& x) {
             return QVariant(s.CopiaSaldosParteB(x.text(0), x.number(1), x.text(2), x.text(3)));
         }},
        // The desks' reads (the host's lookups and its Fiscal menu).
        {QStringLiteral("getEmpresas"),
         {A::Text, A::Text},
         {},
         Effect::Reads,
         C::granted(),
         audit(AuditRule::None),
         [](LalurService& s, MethodArgs& x) {
             // The rule granted() checks no argument beforehand, so the handler passes the user on
             // and the service has to limit the rows to that user's companies.
             return QVariant::fromValue(s.getEmpresas(x.text(0), x.text(1), x.user()));
         }},
        {QStringLiteral("getContasContabeis"),
         {A::Text, A::Text, A::Text},
         {},
         Effect::Reads,
         C::ofArgument(0),
         audit(AuditRule::None),
         [](LalurService& s, MethodArgs& x) {
             return QVariant::fromValue(s.getContasContabeis(x.text(0), x.text(1), x.text(2)));
         }},
        {QStringLiteral("getBlocoM"),
         {A::Text, A::Number, A::Text, A::Text, A::Text},
         {},
         Effect::Reads,
         C::ofArgument(0),
         audit(AuditRule::None),
         [](LalurService& s, MethodArgs& x) {
             return QVariant(s.getBlocoM(x.text(0), x.number(1), x.text(2), x.text(3), x.text(4)));
         }},
        // The real profit (LalurServiceLucro.cpp).
        {QStringLiteral("setLucroContabil"),
         {A::Text, A::Number, A::Text, A::Text, A::Number},
         {},
         Effect::Writes,
         C::ofArgument(0),
         audit(AuditRule::TypedProfit),
         [](LalurService& s, MethodArgs& x) {
             return QVariant(s.setLucroContabil(x.text(0), x.number(1), x.text(2), x.text(3), x.number(4)));
         }},
        {QStringLiteral("ExcluiLucroContabil"),
         {A::Text, A::Number, A::Text, A::Text},
         {},
         Effect::Writes,
         C::ofArgument(0),
         audit(AuditRule::TypedProfit),
         [](LalurService& s, MethodArgs& x) {
             return QVariant(s.ExcluiLucroContabil(x.text(0), x.number(1), x.text(2), x.text(3)));
         }},
        {QStringLiteral("RegistraPrejuizo"),
         {A::Text, A::Number, A::Text, A::Text, A::Text},
         {},
         Effect::Writes,
         C::ofArgument(0),
         audit(AuditRule::LossRecord),
         [](LalurService& s, MethodArgs& x) {
             return QVariant(s.RegistraPrejuizo(x.text(0), x.number(1), x.text(2), x.text(3), x.text(4)));
         }},
        {QStringLiteral("getDemonstracao"),
         {A::Text, A::Number, A::Text, A::Text},
         {},
         Effect::Reads,
         C::ofArgument(0),
         audit(AuditRule::None),
         [](LalurService& s, MethodArgs& x) {
             // Returned without a wrapper because the service already answers with a QVariant. The
             // lambda's return type must be exactly QVariant to convert to the handler pointer,
             // which is why the other handlers wrap their results.
             return s.getDemonstracao(x.text(0), x.number(1), x.text(2), x.text(3));
         }},
        {QStringLiteral("getLimiteCompensacao"),
         {A::Text, A::Date, A::Date, A::Text, A::Number, A::Date, A::Text, A::Number, A::Text},
         {},
         Effect::Reads,
         C::ofArgument(0),
         audit(AuditRule::None),
         [](LalurService& s, MethodArgs& x) {
             return QVariant(s.getLimiteCompensacao(x.text(0), x.date(1), x.date(2), x.text(3), x.number(4), x.date(5),
                                                    x.text(6), x.number(7), x.text(8)));
         }},
    };
    return rows;
}

} // namespace

// Keeps references to the argument list and to the user, so both must outlive this object; set()
// changes the caller's list directly. The checks stop at the first argument that fails, and
// messages count from one: a bad date at index 1 is reported as "o argumento 2".
MethodArgs::MethodArgs(const RemoteMethod& method, QVariantList& args, const UserAccess& user)
    : m_args(args), m_user(user)
{
    const QString& name = method.name;
    // Comes before the loop, which indexes the declared kinds by the position of the received
    // argument: a fifth argument to a method declaring four would read past the end of the kinds.
    // With three instead of four, the handler would later read past the end of the arguments.
    if (args.size() != method.args.size()) {
        badArgs(name, QStringLiteral("são esperados %1 argumentos; foram recebidos %2.")
                          .arg(method.args.size())
                          .arg(args.size()));
    }
    for (int i = 0; i < args.size(); ++i) {
        const QVariant& v = args.at(i);
        switch (method.args.at(i)) {
        case ArgKind::Text:
            // A null passes as a text, and text() later hands it over as an empty one. Other kinds
            // of value are refused instead of being converted, so a number is not silently read as
            // its digits.
            if (v.isValid() && !v.isNull() && !values::isText(v)) {
                badArgs(name, QStringLiteral("o argumento %1 deve ser um texto.").arg(i + 1));
            }
            break;
        case ArgKind::Number: {
            const auto n = values::number(v);
            if (!n) {
                badArgs(name, QStringLiteral("o argumento %1 deve ser um número.").arg(i + 1));
            }
            // The range is tested after the kind, as it needs the unpacked number. The limit is
            // written out in the message below, so a change to isInRange() has to be repeated
            // there.
            if (!values::isInRange(*n)) {
                badArgs(name, QStringLiteral("o argumento %1 passa do limite: são aceitos números abaixo de "
                                             "100.000.000.000.000.000 em módulo.")
                                  .arg(i + 1));
            }
            break;
        }
        case ArgKind::Date:
            // Strict, as the wire spells a date: {"$date": ...}; a day count or a bare text is not one.
            if (!values::dateArgument(v)) {
                badArgs(name,
                        QStringLiteral("o argumento %1 deve ser uma data ({\"$date\": \"AAAA-MM-DD\"}).").arg(i + 1));
            }
            break;
        case ArgKind::DateOrNull:
            // Null is let through first; anything else must meet the same strict date form as
            // ArgKind::Date.
            if (v.isValid() && !v.isNull() && !values::dateArgument(v)) {
                badArgs(name, QStringLiteral("o argumento %1 deve ser uma data ({\"$date\": \"AAAA-MM-DD\"}) ou nulo.")
                                  .arg(i + 1));
            }
            break;
        case ArgKind::ChangeSet:
            // The type must match exactly. value<TDelta>() gives a default-constructed object when
            // a variant holds something unrelated, so without this test a wrong argument would
            // look like a change set with nothing in it.
            if (v.metaType() != QMetaType::fromType<classlib::TDelta>()) {
                badArgs(name, QStringLiteral("o argumento %1 deve ser um conjunto de alterações.").arg(i + 1));
            }
            break;
        case ArgKind::Packet:
            // Exact for the same reason: a wrong type would otherwise reach the handler as a
            // default-constructed packet.
            if (v.metaType() != QMetaType::fromType<classlib::TDataPacket>()) {
                badArgs(name, QStringLiteral("o argumento %1 deve ser um pacote de dados.").arg(i + 1));
            }
            break;
        }
    }
}

QString MethodArgs::text(int i) const
{
    const QVariant& v = m_args.at(i);
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

double MethodArgs::number(int i) const
{
    // Unpacked without a test: the constructor has already refused a value that is not a number at
    // each position declared Number. Use it for those positions only.
    return *values::number(m_args.at(i));
}

double MethodArgs::date(int i) const
{
    // Relies on the constructor in the same way, so it is for positions declared Date; one
    // declared DateOrNull may hold a null and belongs to optionalDate().
    return *values::dateArgument(m_args.at(i));
}

std::optional<double> MethodArgs::optionalDate(int i) const
{
    const QVariant& v = m_args.at(i);
    if (!v.isValid() || v.isNull()) {
        return std::nullopt;
    }
    // What remains after the null test was accepted by the constructor, so this holds a date.
    return values::dateArgument(v);
}

classlib::TDelta MethodArgs::changeSet(int i) const
{
    return m_args.at(i).value<classlib::TDelta>();
}

classlib::TDataPacket MethodArgs::packet(int i) const
{
    return m_args.at(i).value<classlib::TDataPacket>();
}

namespace remoteMethods {

const QList<RemoteMethod>& all()
{
    // The same static list at each call, in the order of the rows above, so a new row's place
    // there decides its place here.
    return table();
}

// The lookup is exact, capitals included: "GetLancParteA" is found and "getLancParteA" is not.
const RemoteMethod* find(const QString& name)
{
    // Building the index calls table() first, so the rows exist before the index and, as statics
    // are destroyed in reverse order, outlive it. A name used by two rows would keep only the
    // later one.
    static const QHash<QString, const RemoteMethod*> byName = [] {
        QHash<QString, const RemoteMethod*> out;
        for (const RemoteMethod& m : table()) {
            // Takes the address of the row in the static list, which requires the loop variable to
            // be a reference; a copy would leave the index pointing at a dead object.
            out.insert(m.name, &m);
        }
        return out;
    }();
    return byName.value(name, nullptr);
}

QString kindName(ArgKind kind)
{
    // Without a default case, a compiler that checks enum switches can point out a kind added to
    // ArgKind and forgotten here. The empty text below is for a value outside the enum.
    switch (kind) {
    case ArgKind::Text:
        return QStringLiteral("text");
    case ArgKind::Number:
        return QStringLiteral("number");
    case ArgKind::Date:
        return QStringLiteral("date");
    case ArgKind::DateOrNull:
        return QStringLiteral("date or null");
    case ArgKind::ChangeSet:
        return QStringLiteral("delta");
    case ArgKind::Packet:
        return QStringLiteral("packet");
    }
    return {};
}

} // namespace remoteMethods

} // namespace server
