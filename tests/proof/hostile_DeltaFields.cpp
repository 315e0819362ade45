// Hostile texts and numbers in every field of the three change sets: each is refused with a
// clear text or stored as the plain value it is, and nothing else changes.
#include "ChangeSetRows.h"
#include "DataPacket.h"
#include "HostileCall.h"
#include "HostileFixture.h"
#include "Layouts.h"
#include "ProofData.h"

#include <cmath>
#include <limits>

using classlib::TFieldType;
using classlib::TRow;

namespace {

// Drives the three change-set methods with rows that are ordinary except for one field. Each
// target pairs a method with the layout that gives its table, key and columns, so one routine can
// insert a row, read the changed column back by its key and delete the row again. The text test
// walks over all targets, while the number and key tests use only the first. Original values sent
// with an update are tested separately, because there the hostile text describes the old row and
// not the new one.
struct Target {
    const char* method;
    const server::TableLayout& layout;
};

class HostileDeltaTest : public HostileFixture {
protected:
    // Gives the row that a test then alters in one field. New rows use the key numbers set aside
    // as newAdjustment, newLine and newEntry, and lines and entries hang on an existing parent. A
    // table name other than the first two falls through to the linked entry, so a further target
    // would need its own branch.
    TRow baseRow(const QString& table) const
    {
        const double date = proof::day(5, 15);
        if (table == QLatin1String("LANCPARTEA")) {
            return proof::adjustmentRow(newAdjustment, QStringLiteral("4"), QStringLiteral("A"), QStringLiteral("I"),
                                        date, QStringLiteral("Novo"), 10.0, {});
        }
        if (table == QLatin1String("CONTASLANCPARTEA")) {
            return proof::lineRow(parentAdjustment, newLine, date, QStringLiteral("4.1.1.01.0004"), -1.0);
        }
        return testsupport::entryRow(parentLine, newEntry, date, QStringLiteral("4.1.1.01.0004"), 1.0);
    }

    // Inserts the row; when accepted, the column must read back as sent and the row must
    // delete again by its original values.
    void tryRow(const Target& t, const TRow& row, int field, bool mustRefuse, const std::string& where)
    {
        const auto& layout = t.layout;
        const QString method = QString::fromLatin1(t.method);
        const HostileOutcome put =
            HostileOutcome::of(*net, method, {QVariant::fromValue(proof::insertDelta(layout.columns, {row}))});
        // A refusal has to be clear even where storing was allowed. With mustRefuse set, an
        // accepted insert is also judged here, so that it counts as a failure.
        if (mustRefuse || !put.ok) {
            EXPECT_TRUE(put.isClearRefusal()) << where << ": " << put.describe();
        } else {
            // The key is taken from the row as sent, so the row is found even when the altered
            // field is a different column.
            const double key = row.at(layout.columnIndex(layout.key)).toDouble();
            const QVariant stored = storedValue(layout.table, layout.columns.at(field).name, layout.key, key);
            // Text is compared as text and other types as doubles. Minus zero therefore passes if
            // it comes back as plain zero, since the two compare equal.
            if (layout.columns.at(field).type == TFieldType::String) {
                EXPECT_EQ(stored.toString(), row.at(field).toString()) << where << ": stored otherwise";
            } else {
                EXPECT_EQ(stored.toDouble(), row.at(field).toDouble()) << where << ": stored otherwise";
            }
            // The delete carries the sent values as the originals, so a value stored differently
            // can show up here as a conflict. It also takes the row out again, which the check of
            // the stored data below depends on.
            const HostileOutcome del =
                HostileOutcome::of(*net, method, {QVariant::fromValue(proof::deleteDelta(layout.columns, {row}))});
            EXPECT_TRUE(del.ok) << where << ": cannot delete it again by its values: " << del.describe();
        }
        expectUntouched(where);
    }

    // The order matters: the number and key tests take the first entry and expect the adjustments
    // with their VRLANCAMENT column.
    const QVector<Target> targets{{"setLancamento", server::layouts::adjustments()},
                                  {"setContasLancParteA", server::layouts::accountLines()},
                                  {"setLancConta", server::layouts::linkedEntries()}};
};

TEST_P(HostileDeltaTest, TextFieldsAreRefusedClearlyOrStoredAsSent)
{
    for (const Target& t : targets) {
        const auto& columns = t.layout.columns;
        for (int field = 0; field < columns.size(); ++field) {
            // Only text columns take part; number and date columns would turn the case into one of
            // type conversion.
            if (columns.at(field).type != TFieldType::String) {
                continue;
            }
            // The list is rebuilt for each column because the two texts added below depend on that
            // column's size.
            QVector<HostileText> texts = hostileTexts();
            const int size = columns.at(field).size;
            texts.append({"one over the column size", QString(size + 1, QLatin1Char('x'))});
            // The character is ç, one UTF-16 unit but two bytes in UTF-8. For a column of size 10
            // this is 10 characters and 20 bytes, so it is not over the size, and if it is
            // accepted no part of it may be lost.
            texts.append({"the column size in accents", QString(size, QChar(0x00E7))});
            for (const HostileText& h : texts) {
                TRow row = baseRow(t.layout.table);
                row[field] = h.value;
                const std::string where =
                    std::string(t.method) + " " + columns.at(field).name.toStdString() + " " + h.name;
                // The size alone decides whether a refusal is required. At size 10, the added text
                // of 11 gives true and the accented one of 10 gives false; a false still allows a
                // clear refusal.
                tryRow(t, row, field, h.value.size() > size, where);
            }
        }
    }
}

TEST_P(HostileDeltaTest, HostileOriginalValuesMeetTheConflictRefusal)
{
    // Both sides of the update are copied from this row, so they differ from it in the description
    // only.
    const TRow parent =
        proof::adjustmentRow(parentAdjustment, QStringLiteral("3"), QStringLiteral("A"), QStringLiteral("I"),
                             proof::day(5, 15), QStringLiteral("Pai"), 50.0, QStringLiteral("2.1.1.02.0003"));
    for (const HostileText& h : hostileTexts()) {
        TRow old = parent;
        old[6] = h.value; // DSHISTLANC as if read so
        TRow changed = parent;
        // The new description differs from the old one, so the change set holds a real change.
        // Were it accepted, this text would be stored and the check of the stored data would have
        // something to find.
        changed[6] = QStringLiteral("Trocado");
        const HostileOutcome out =
            HostileOutcome::of(*net, QStringLiteral("setLancamento"),
                               {QVariant::fromValue(proof::updateDelta(server::layouts::lancParteA(), old, changed))});
        EXPECT_TRUE(out.isClearRefusal()) << h.name << ": " << out.describe();
        expectUntouched(h.name);
    }
}

TEST_P(HostileDeltaTest, ExtremeNumbersAreRefusedClearlyOrStoredAsSent)
{
    const double inf = std::numeric_limits<double>::infinity();
    // mustRefuse set to false leaves both outcomes open. Near 10^13 neighbouring doubles are about
    // 0.002 apart, so 9999999999999.99 still keeps its cents. Above 2^53 they are 2 apart, and
    // cents can no longer be held. The limit itself is already refused.
    const struct {
        const char* name;
        double value;
        bool mustRefuse;
    } numbers[] = {
        {"NaN", std::nan(""), true},
        {"infinity", inf, true},
        {"minus infinity", -inf, true},
        // Beyond the cents a double holds exactly (below 10^13).
        {"huge", 1e308, true},
        {"minus huge", -1e308, true},
        {"the return's field", 1e17, true},
        {"2^53 + 2", 9007199254740994.0, true},
        {"the limit", 1e13, true},
        {"below the limit", 9999999999999.99, false},
        {"denormal", 5e-324, false},
        {"minus zero", -0.0, false},
    };
    const Target& t = targets.first();
    // Found by name, so the test does not depend on the column's place in the layout.
    const int amount = t.layout.columnIndex(QStringLiteral("VRLANCAMENT"));
    for (const auto& n : numbers) {
        TRow row = baseRow(t.layout.table);
        row[amount] = n.value;
        tryRow(t, row, amount, n.mustRefuse, std::string("VRLANCAMENT ") + n.name);
    }
}

TEST_P(HostileDeltaTest, KeysNotDrawnFromTheSequenceKeepTheNumbersUnique)
{
    const Target& t = targets.first();
    const int keyField = t.layout.columnIndex(t.layout.key);
    // Far out last: once accepted it would spoil the draws of the cases after it.
    for (const double key : {-1.0, 0.5, 9007199254740993.0 * 4, 1e300}) {
        // Only the key differs from an ordinary new adjustment, so a refusal concerns the number
        // and not the rest of the row.
        TRow row = baseRow(t.layout.table);
        row[keyField] = key;
        // Seventeen significant digits identify a double. The third key is written as 2^53 + 1
        // times 4, but the literal rounds to 2^53, so the label shows 36028797018963968, which is
        // 2^55.
        const std::string where = "NRSEQLALURA " + QString::number(key, 'g', 17).toStdString();
        const HostileOutcome put = HostileOutcome::of(
            *net, QStringLiteral("setLancamento"), {QVariant::fromValue(proof::insertDelta(t.layout.columns, {row}))});
        if (!put.ok) {
            EXPECT_TRUE(put.isClearRefusal()) << where << ": " << put.describe();
            expectUntouched(where);
            continue;
        }
        // Accepted: the next draws must still give numbers nobody holds.
        const QStringList violations = proof::invariantViolations(*db);
        EXPECT_TRUE(violations.isEmpty()) << where << ": " << violations.join(QLatin1Char('\n')).toStdString();
        // Two draws are needed because large numbers run together as doubles. At 2^55 neighbours
        // are 8 apart, so 2^55 + 1 and 2^55 + 2 both read as 2^55; a sequence pushed that far
        // would give a equal to b and also equal to the key.
        const double a = net->call(QStringLiteral("getProximoCodigo"), {}).toDouble();
        const double b = net->call(QStringLiteral("getProximoCodigo"), {}).toDouble();
        EXPECT_NE(a, b) << where << ": two draws gave the same number";
        EXPECT_NE(a, key) << where << ": the draw gave a number already stored";
        // Takes the accepted row out so that the next key is tried without it.
        net->call(QStringLiteral("setLancamento"), {QVariant::fromValue(proof::deleteDelta(t.layout.columns, {row}))});
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, HostileDeltaTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
