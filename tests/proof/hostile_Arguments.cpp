// Hostile texts in every argument of every method: a plain answer or a clear refusal, and
// nothing stored changes.
#include "DataPacket.h"
#include "HostileCall.h"
#include "HostileFixture.h"
#include "Layouts.h"
#include "ProofData.h"

using classlib::TDataPacket;

namespace {

// Sends hostile strings through the client connection and judges each outcome as either an
// accepted answer or a refusal. The method list holds ordinary argument lists; the first test
// swaps one argument at a time for a hostile text, so a failure points at a single position.
// Accepted lookups go on to a check that they found nothing, and both outcomes end in the check of
// the stored data. The last test is different: it lets setTabelas store hostile texts, reads them
// back by SQL and then restores the table it copied at the start.
class HostileArgumentTest : public HostileFixture {
protected:
    struct Method {
        QString name;
        QVariantList args;
    };
    // The arguments are the starting point for substitution and are not sent as they stand, since
    // one position is replaced in every call. The empty strings mark places where the text stands
    // in for a change set or a number. getProximoCodigo takes no argument elsewhere in these
    // tests, so here the text arrives as a surplus one.
    QVector<Method> methods() const
    {
        // Company, account and dates are ordinary values, so that a lookup with one hostile
        // argument still carries plausible values in the others.
        const QString company = QStringLiteral("01");
        const QString account = QStringLiteral("4.1.1.01.0004");
        const TDataPacket table(server::layouts::tabelaImportada(),
                                {{QStringLiteral("2.01"), QStringLiteral("Adições"), QVariant(), QVariant(), QVariant(),
                                  QStringLiteral("A")}});
        return {
            {QStringLiteral("GetLancParteA"), {company, proof::yearStart(), proof::yearEnd(), QStringLiteral("I")}},
            {QStringLiteral("getContasLancParteA"), {parentAdjustment}},
            {QStringLiteral("getProximoCodigo"), {QString()}},
            {QStringLiteral("setLancamento"), {QString()}},
            {QStringLiteral("setContasLancParteA"), {QString()}},
            {QStringLiteral("setLancConta"), {QString()}},
            {QStringLiteral("ExcluiLancLalur"), {QString()}},
            {QStringLiteral("ExcluiLancamentosConta"), {QString()}},
            {QStringLiteral("setTabelas"), {QVariant::fromValue(table), QStringLiteral("0")}},
            {QStringLiteral("getLancContAut"), {company, account, proof::yearStart(), proof::yearEnd()}},
            {QStringLiteral("getPesqLancCont"), {company, proof::yearStart(), account}},
            {QStringLiteral("ValidaLancCont"), {company, QStringLiteral("000001"), QStringLiteral("1")}},
            {QStringLiteral("AtualizaParteB"), {company, parentAdjustment}},
            {QStringLiteral("ApagaParteB"), {company, parentAdjustment}},
            {QStringLiteral("AtualizaSaldoParteB"),
             {company, parentAdjustment, QStringLiteral("S"), QStringLiteral("2.1.1.02.0003")}},
        };
    }

    // The column name is put into the SQL text because a placeholder can stand only for a value;
    // it must therefore come from the layout or a fixed list, not from a hostile text. The line
    // number is bound. LINHA counts from 1.
    QVariant storedRowValue(const QString& column, int line)
    {
        return storedScalar(
            QStringLiteral("SELECT %1 FROM TABELAPADRAO WHERE IDTRIBUTO = 'I' AND LINHA = ?").arg(column),
            {double(line)});
    }

    // A lookup answered for a hostile key finds nothing (no pattern matching, no injection).
    static void expectNothingFound(const Method& m, int position, const HostileOutcome& out, const std::string& where)
    {
        // For this method an accepted call must answer false whichever of its three arguments was
        // replaced.
        if (m.name == QLatin1String("ValidaLancCont")) {
            EXPECT_FALSE(out.result.toBool()) << where;
        } else if (m.name == QLatin1String("GetLancParteA") && position == 0) {
            // The answer is a list whose first item holds the adjustments and whose second holds
            // the imported table. Only the company position is checked, and only the first item
            // must be empty. The ASSERT leaves this helper, not the calling test, and keeps at(0)
            // off an empty list.
            const QVariantList pair = out.result.toList();
            ASSERT_FALSE(pair.isEmpty()) << where;
            EXPECT_TRUE(pair.at(0).value<TDataPacket>().isEmpty()) << where;
        } else if (m.name == QLatin1String("getLancContAut") || m.name == QLatin1String("getPesqLancCont")) {
            EXPECT_TRUE(out.result.value<TDataPacket>().isEmpty()) << where;
        }
    }
};

TEST_P(HostileArgumentTest, EveryArgumentGetsAPlainAnswerOrAClearRefusal)
{
    for (const Method& m : methods()) {
        for (int position = 0; position < m.args.size(); ++position) {
            for (const HostileText& h : hostileTexts()) {
                // A fresh copy for each text keeps the other arguments at their ordinary values.
                // With GetLancParteA and position 1, company and the end date stay, and only the
                // start date becomes the hostile text.
                QVariantList args = m.args;
                args[position] = h.value;
                const std::string where =
                    m.name.toStdString() + " argument " + std::to_string(position + 1) + " " + h.name;
                const HostileOutcome out = HostileOutcome::of(*net, m.name, args);
                if (out.ok) {
                    expectNothingFound(m, position, out, where);
                } else {
                    EXPECT_TRUE(out.isClearRefusal()) << where << ": " << out.describe();
                }
                // Checked after refusals as well as answers, because a call can change rows and
                // still end in an error.
                expectUntouched(where);
            }
        }
    }
}

TEST_P(HostileArgumentTest, HostileMethodNamesAreUnknownMethods)
{
    for (const HostileText& h : hostileTexts()) {
        // The hostile text takes the place of the method name itself, with no arguments, so the
        // code must be the JSON-RPC one for an unknown method and not one for bad parameters.
        const HostileOutcome out = HostileOutcome::of(*net, h.value, {});
        EXPECT_EQ(out.code, -32601) << h.name << ": " << out.describe();
        EXPECT_FALSE(out.message.isEmpty()) << h.name;
        expectUntouched(h.name);
    }
}

TEST_P(HostileArgumentTest, HostileTableTextsAreStoredAsSent)
{
    // The table as stored, to put back afterwards.
    const QVariantList loaded = net->call(QStringLiteral("GetLancParteA"), {QStringLiteral("01"), proof::yearStart(),
                                                                            proof::yearEnd(), QStringLiteral("I")})
                                    .toList();
    // The second item of the answer is the stored table, and its row count gives the range of
    // LINHA to copy, 1 to rowCount.
    const int rowCount = loaded.at(1).value<TDataPacket>().rows().size();
    QVector<classlib::TRow> original;
    for (int line = 1; line <= rowCount; ++line) {
        classlib::TRow row;
        // The order must follow the columns of tabelaImportada, because the rows go back under
        // that layout by position. A column out of place here would restore values into the wrong
        // fields.
        for (const char* column : {"CDLANCAMENT", "DSLANCAMENT", "DTINICIO", "DTFIM", "DSFORMULA", "IDTIPOLANC"}) {
            row << storedRowValue(QString::fromLatin1(column), line);
        }
        original << row;
    }
    const auto& fields = server::layouts::tabelaImportada();
    for (int field = 0; field < fields.size(); ++field) {
        for (const HostileText& h : hostileTexts()) {
            const std::string where = "setTabelas " + fields.at(field).name.toStdString() + " " + h.name;
            // Starts from a stored row, so the one replaced field is the only difference from data
            // the table already held.
            classlib::TRow row = original.first();
            row[field] = h.value;
            const HostileOutcome out =
                HostileOutcome::of(*net, QStringLiteral("setTabelas"),
                                   {QVariant::fromValue(TDataPacket(fields, {row})), QStringLiteral("0")});
            // Length is counted in UTF-16 units, as QString does. For a column of size 10, a text
            // of 11 must be refused, while one of 10 may be stored or refused.
            if (h.value.size() > fields.at(field).size) {
                EXPECT_TRUE(out.isClearRefusal()) << where << ": " << out.describe();
            } else if (out.ok) {
                // The table sent had one row, so its value is looked for at LINHA 1. The
                // comparison is exact: a trimmed, cut or converted text fails.
                EXPECT_EQ(storedRowValue(fields.at(field).name, 1).toString(), h.value)
                    << where << ": stored otherwise";
                // An accepted call has replaced the table, so the copied rows must go back before
                // the stored data is checked. This is an ASSERT because every later case would
                // otherwise start from a changed table.
                ASSERT_TRUE(
                    HostileOutcome::of(*net, QStringLiteral("setTabelas"),
                                       {QVariant::fromValue(TDataPacket(fields, original)), QStringLiteral("0")})
                        .ok);
            } else {
                EXPECT_TRUE(out.isClearRefusal()) << where << ": " << out.describe();
            }
            expectUntouched(where);
        }
    }
}

// The parameter is the driver name, and it also serves as the test name suffix, which GoogleTest
// limits to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Drivers, HostileArgumentTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
