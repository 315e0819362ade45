// The Part B account typed into its field on the detail page, the field reached by the form's
// focus and by the Tab key, and what Confirmar stores.
#include "adjustments_AdjustmentTestBase.h"

#include "TestServer.h"

#include <QLineEdit>

namespace {

class PartBFieldTest : public AdjustmentTest {
public:
    QString stored(const QString& history)
    {
        return server()
            .query(QStringLiteral("SELECT CDCONTCTBLB FROM LANCPARTEA WHERE DSHISTLANC = ?"), {history})
            .value(0)
            .value(0)
            .toString();
    }
};

struct FieldCase {
    const char* name;
    bool byTab;    // reached with Tab from the page's tab, else focused by the form
    bool existing; // an adjustment with an account already, edited; else a new one
    const char* typed;
    const char* shown;
};

class PartBFieldTypingTest : public PartBFieldTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(PartBFieldTypingTest, TypedCodeIsStored)
{
    const FieldCase& c = GetParam();
    load();
    TfrmLalurA* s = screen();
    const QString history = QStringLiteral("Conta digitada");
    if (c.existing) {
        editRow(QStringLiteral("2.06"));
        ASSERT_FALSE(s->cdsLancParteACDCONTCTBLB->AsString().isEmpty());
        driver().typeIntoCell(s->dbgPadrao, QStringLiteral("DSHISTLANC"), history);
    } else {
        newRow(QStringLiteral("2.06"), QStringLiteral("1"), 100, history);
    }
    ASSERT_TRUE(driver().clickTab(s->pgcPadrao, s->tshFormulario));
    if (c.byTab) {
        driver().pressTab();
        ASSERT_EQ(focused(), s->dbeContaParteB);
        driver().typeText(QString::fromLatin1(c.typed));
    } else {
        driver().typeText(s->dbeContaParteB, QString::fromLatin1(c.typed));
    }
    EXPECT_EQ(s->dbeContaParteB->displayText(), QString::fromLatin1(c.shown));
    // Back to the list: leaving the field checks the code and writes it to the record.
    ASSERT_TRUE(driver().clickTab(s->pgcPadrao, s->tshFolhaDados));
    EXPECT_EQ(s->cdsLancParteACDCONTCTBLB->AsString(), QString::fromLatin1(c.shown));
    EXPECT_FALSE(postRefused());
    EXPECT_EQ(stored(history), QString::fromLatin1(c.shown));
    EXPECT_TRUE(dlg().unexpected().isEmpty()) << dlg().unexpected().join(QStringLiteral("; ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, PartBFieldTypingTest,
                         ::testing::Values(FieldCase{"NewFocused", false, false, "211020003", "2.1.1.02.0003"},
                                           FieldCase{"NewByTab", true, false, "211020003", "2.1.1.02.0003"},
                                           FieldCase{"ExistingReplaced", false, true, "231010003", "2.3.1.01.0003"},
                                           FieldCase{"ExistingByTabReplaced", true, true, "231010003",
                                                     "2.3.1.01.0003"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
