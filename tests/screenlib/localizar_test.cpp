// The base screen's search over the list, on a screen that names no fields: the grid's
// visible columns are searched.
#include "ClientDataSet.h"
#include "ScreenDriver.h"
#include "TColumn.h"
#include "TDBGrid.h"
#include "TLabel.h"
#include "TLocalizar.h"
#include "TMaskEdit.h"
#include "TPanel.h"
#include "TSpeedButton.h"
#include "TfrmPadrao.h"

#include <gtest/gtest.h>

using classlib::TFieldType;
using testsupport::ScreenDriver;

namespace {

class TfrmLista : public TfrmPadrao {
public:
    TfrmLista() : TfrmPadrao(nullptr, "frmLista")
    {
        cds = new classlib::TClientDataSet(this, "cdsLista");
        cds->AddField("CODIGO", TFieldType::String, 4);
        cds->AddField("NOME", TFieldType::String, 40);
        cds->AddField("NOTA", TFieldType::String, 40);
        cds->CreateDataSet();
        dtsPadrao->SetDataSet(cds);
        dbgPadrao->AddColumn("CODIGO");
        dbgPadrao->AddColumn("NOME");
        dbgPadrao->AddColumn("NOTA")->SetVisible(false);
        // Without case and accents, rows 1 and 3 contain "acao" and row 2 does not, so a search
        // from row 1 has to pass over row 2. "oculta" stands in row 1 alone.
        const char* rows[][3] = {
            {"1", "Ação Social", "oculta"}, {"2", "Conta Corrente", ""}, {"3", "AÇÃO judicial", ""}};
        for (const auto& r : rows) {
            cds->Append();
            cds->FieldByName("CODIGO")->SetAsString(QString::fromUtf8(r[0]));
            cds->FieldByName("NOME")->SetAsString(QString::fromUtf8(r[1]));
            cds->FieldByName("NOTA")->SetAsString(QString::fromUtf8(r[2]));
            cds->Post();
        }
        // Appending leaves the cursor on the last row; the search test counts on starting from row
        // 1.
        cds->First();
    }
    classlib::TClientDataSet* cds;
};

TEST(Localizar, SearchesTheVisibleColumnsAndWraps)
{
    TfrmLista form;
    ScreenDriver driver(&form);
    ScreenDriver::DialogsScope dialogs;
    TLocalizar* loc = form.Localizar();
    ASSERT_TRUE(driver.focus(form.dbgPadrao));
    EXPECT_TRUE(form.actImprimir->isEnabled()) << "the list has rows";

    // The click moves the focus to the search box, so the text typed next lands there and not in
    // the grid.
    driver.click(form.sbtLocalizar);
    ASSERT_EQ(driver.focused(), loc->edtLocalizar);
    driver.typeText(QStringLiteral("acao"));
    EXPECT_EQ(form.cds->RecNo(), 1) << "the current row holds it";
    // Typing accepts a match in the current row, while Return looks beyond it: from 1 to 3, then
    // past the end and round to 1.
    driver.pressKey(Qt::Key_Return);
    EXPECT_EQ(form.cds->RecNo(), 3);
    driver.pressKey(Qt::Key_Return);
    EXPECT_EQ(form.cds->RecNo(), 1);

    // "oculta" is only in a hidden column.
    loc->edtLocalizar->clear();
    driver.typeText(QStringLiteral("oculta"));
    EXPECT_EQ(loc->lblNaoEncontrado->text(), QStringLiteral("não encontrado"));
    // A search that finds nothing leaves the current row where it was.
    EXPECT_EQ(form.cds->RecNo(), 1);
    // Lower case and no accents, which is why "acao" finds both "Ação" and "AÇÃO".
    EXPECT_EQ(TLocalizar::Normaliza(QStringLiteral("AÇÃO Ü")), QStringLiteral("acao u"));
    EXPECT_TRUE(dialogs->unexpected().isEmpty());
}

} // namespace
