// The host closed as a whole (its window's close button, Alt+F4, "Janela > Sair") while the
// screen has a row in edit: the screen's question decides whether the host closes.
#include "HostWindowFixture.h"

#include "TDBGrid.h"

namespace {

class HostCloseTest : public HostWindowFixture {
protected:
    QString storedHistory()
    {
        return server.query(QStringLiteral("SELECT DSHISTLANC FROM LANCPARTEA WHERE NRSEQLALURA = 8"))
            .value(0)
            .value(0)
            .toString();
    }
    // Leaves the header (the list loads), clicks the history of 2.12 (before the last row) and types.
    void typeOverHistory(const QString& text)
    {
        classlib::TDBGrid* list = grid("dbgPadrao");
        ASSERT_TRUE(driver->focus(list));
        const int last = testsupport::ScreenDriver::rowCount(list) - 1;
        ASSERT_EQ(testsupport::ScreenDriver::cellText(list, last - 1, QStringLiteral("CDLANCAMENT")),
                  QStringLiteral("2.12"));
        ASSERT_TRUE(driver->selectCell(list, last - 1, QStringLiteral("DSHISTLANC")));
        driver->typeIntoCell(list, QStringLiteral("DSHISTLANC"), text);
    }
};

TEST_F(HostCloseTest, CancelarKeepsTheHostOpenAndSimSavesBeforeItCloses)
{
    typeOverHistory(QStringLiteral("Gravado ao sair"));
    dialogs->expectMessage(classlib::mrCancel, QStringLiteral("Deseja gravar as alterações?"));
    window->close(); // the main window's close button or Alt+F4
    testsupport::ScreenDriver::processEvents();
    EXPECT_TRUE(window->isVisible()) << "the host stays";
    ASSERT_FALSE(screen.isNull());
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(storedHistory(), QStringLiteral("Ajuste de exercícios anteriores"));

    dialogs->expectMessage(classlib::mrYes, QStringLiteral("Deseja gravar as alterações?"));
    chooseMenu(QStringLiteral("&Janela"), QStringLiteral("Sair"));
    EXPECT_TRUE(dialogs->pending().isEmpty());
    EXPECT_FALSE(window->isVisible()) << "the host closed";
    EXPECT_TRUE(screen.isNull());
    EXPECT_EQ(storedHistory(), QStringLiteral("Gravado ao sair"));
}

TEST_F(HostCloseTest, NaoDiscardsTheEditAndCloses)
{
    typeOverHistory(QStringLiteral("Descartado"));
    dialogs->expectMessage(classlib::mrNo, QStringLiteral("Deseja gravar as alterações?"));
    window->close();
    testsupport::ScreenDriver::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(storedHistory(), QStringLiteral("Ajuste de exercícios anteriores"));
}

} // namespace
