// Closing the screen's window while a row is being edited: the question, and what each
// answer leaves on the screen and on the server.
#include "ScreenFixture.h"

#include "TDBGrid.h"
#include "TPageControl.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

using classlib::TDataSetState;
using classlib::TModalResult;

namespace {

class CloseWhileEditingTest : public ScreenFixture {
protected:
    QString storedHistory(double nr)
    {
        return server()
            .query(QStringLiteral("SELECT DSHISTLANC FROM LANCPARTEA WHERE NRSEQLALURA = ?"), {nr})
            .value(0)
            .value(0)
            .toString();
    }
    // Clicks the row of the adjustment and types over its history cell.
    void typeOverHistory(double nr, const QString& text)
    {
        TfrmLalurA* s = screen();
        ASSERT_TRUE(s->cdsLancParteA->Locate(QStringLiteral("NRSEQLALURA"), nr));
        const int row = testsupport::ScreenDriver::currentRow(s->dbgPadrao);
        ASSERT_TRUE(driver().selectCell(s->dbgPadrao, row, QStringLiteral("DSHISTLANC")));
        driver().typeIntoCell(s->dbgPadrao, QStringLiteral("DSHISTLANC"), text);
        ASSERT_EQ(s->cdsLancParteA->State(), TDataSetState::Edit);
    }
    // The window's close button (what Alt+F4 and the host's menu come to as well).
    void closeWindow()
    {
        screen()->window()->close();
        testsupport::ScreenDriver::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(CloseWhileEditingTest, TheQuestionAndItsAnswers)
{
    const double nr = 8; // 2.12, relationship 4
    const QString original = QStringLiteral("Ajuste de exercícios anteriores");
    const struct {
        const char* name;
        TModalResult answer;
        bool closed;
        const char* stored; // nullptr: the original
    } cases[] = {
        {"Cancelar keeps the window and the edit", classlib::mrCancel, false, nullptr},
        {"Não cancels the edit and closes", classlib::mrNo, true, nullptr},
        {"Sim saves and closes", classlib::mrYes, true, "Mudado ao fechar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!screen()) {
            openScreen();
        }
        load();
        typeOverHistory(nr, QStringLiteral("Mudado ao fechar"));
        QPointer<TfrmLalurA> s = screen();
        dlg().expectMessage(c.answer, QStringLiteral("Deseja gravar as alterações?"));
        closeWindow();
        EXPECT_TRUE(dlg().pending().isEmpty()) << "the question was asked";
        EXPECT_EQ(s.isNull(), c.closed);
        EXPECT_EQ(storedHistory(nr), c.stored ? QString::fromUtf8(c.stored) : original);
        if (!c.closed) {
            ASSERT_FALSE(s.isNull());
            EXPECT_TRUE(s->isVisible());
            EXPECT_EQ(s->cdsLancParteA->State(), TDataSetState::Edit) << "the row is still in edit";
            EXPECT_EQ(s->dbgPadrao->EditorText(), QStringLiteral("Mudado ao fechar"));
            dlg().expectMessage(classlib::mrYes, QStringLiteral("Confirma o cancelamento"));
            driver().click(s->sbtCancelar);
            destroyScreen();
        }
    }
}

// Sim closes only when the save is accepted: a check that refuses it keeps the window, with
// the row in edit.
TEST_F(CloseWhileEditingTest, ASaveRefusedOnClosingKeepsTheWindow)
{
    load();
    TfrmLalurA* s = screen();
    ASSERT_TRUE(s->cdsLancParteA->Locate(QStringLiteral("NRSEQLALURA"), 8.0));
    const int row = testsupport::ScreenDriver::currentRow(s->dbgPadrao);
    ASSERT_TRUE(driver().selectCell(s->dbgPadrao, row, QStringLiteral("VRLANCAMENT")));
    driver().typeIntoCell(s->dbgPadrao, QStringLiteral("VRLANCAMENT"), QStringLiteral("0"));
    QPointer<TfrmLalurA> alive = s;
    dlg().expectMessage(classlib::mrYes, QStringLiteral("Deseja gravar as alterações?"));
    dlg().expectError(QStringLiteral("Valor do lançamento deve ser diferente de 0."));
    closeWindow();
    EXPECT_TRUE(dlg().pending().isEmpty());
    ASSERT_FALSE(alive.isNull()) << "the window stays";
    EXPECT_EQ(s->cdsLancParteA->State(), TDataSetState::Edit);
    EXPECT_DOUBLE_EQ(server()
                         .query(QStringLiteral("SELECT VRLANCAMENT FROM LANCPARTEA WHERE NRSEQLALURA = 8"))
                         .value(0)
                         .value(0)
                         .toDouble(),
                     1234.56);
    dlg().expectMessage(classlib::mrYes, QStringLiteral("Confirma o cancelamento"));
    driver().click(s->sbtCancelar);
}

// Without an edit the window closes without a question.
TEST_F(CloseWhileEditingTest, WithoutAnEditNothingIsAsked)
{
    load();
    QPointer<TfrmLalurA> s = screen();
    closeWindow();
    EXPECT_TRUE(s.isNull());
}

} // namespace
