// How the host's launch creates, shows and re-creates the screen. The host's own calls (IniProc,
// Initialize, Finalize, the package table) are what is tested, so they are made as the host makes them.
#include "ScreenFixture.h"

#include "TComboBox.h"

#include <cstring>

// Calls the host's entry points as plain C functions and reads the outcome from two globals,
// frmLalurA and boCriado. Initialize comes before IniProc, which either creates a screen or shows
// the present one. The tax combo marks an instance: index 1 reads CSLL, while a newly created
// screen reads IRPJ.
extern "C" void IniProc();
extern "C" void Initialize();
extern "C" void Finalize();
extern "C" const char* const* GetPackageInfoTable();

namespace {

class LaunchTest : public ScreenFixture {
protected:
    // IniProc has to be the call that creates the screen, so the fixture leaves it out.
    bool createScreenInSetUp() const override { return false; }
};

TEST_F(LaunchTest, TwoLaunchesShowOneScreen)
{
    Initialize();
    IniProc();
    TfrmLalurA* first = frmLalurA;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(boCriado);
    first->cboTributo->SetItemIndex(1);

    IniProc();
    EXPECT_EQ(frmLalurA, first);
    EXPECT_EQ(frmLalurA->cboTributo->Text(), QStringLiteral("CSLL")) << "the shown screen keeps its selection";
    EXPECT_TRUE(frmLalurA->isVisible());
}

TEST_F(LaunchTest, DestroyedScreenIsCreatedAgain)
{
    Initialize();
    IniProc();
    frmLalurA->cboTributo->SetItemIndex(1);
    destroyScreen();
    EXPECT_EQ(frmLalurA, nullptr);
    EXPECT_FALSE(boCriado);

    IniProc();
    ASSERT_NE(frmLalurA, nullptr);
    EXPECT_TRUE(boCriado);
    EXPECT_EQ(frmLalurA->cboTributo->Text(), QStringLiteral("IRPJ")) << "a fresh screen, not the old one";
}

TEST_F(LaunchTest, UnloadAndLoadGiveANewScreen)
{
    Initialize();
    IniProc();
    TfrmLalurA* old = frmLalurA;
    old->cboTributo->SetItemIndex(1);
    Finalize();
    Initialize();
    EXPECT_FALSE(boCriado);

    IniProc();
    ASSERT_NE(frmLalurA, nullptr);
    // The old screen outlives Finalize, so both objects exist here and cannot share an address;
    // the test frees the old one itself.
    EXPECT_NE(frmLalurA, old);
    EXPECT_EQ(frmLalurA->cboTributo->Text(), QStringLiteral("IRPJ"));
    delete old;
    EXPECT_NE(frmLalurA, nullptr) << "destroying an older instance leaves the current one";
}

TEST_F(LaunchTest, FailedCreationIsRetried)
{
    Initialize();
    server().kill();
    EXPECT_ANY_THROW(IniProc());
    // Both globals must stay unset after the throw, since the retry has to create a screen, not
    // show one.
    EXPECT_FALSE(boCriado);
    EXPECT_EQ(frmLalurA, nullptr);

    ASSERT_NO_THROW(server().restart());
    IniProc();
    EXPECT_TRUE(boCriado);
    ASSERT_NE(frmLalurA, nullptr);
    EXPECT_TRUE(frmLalurA->netLalurA->Connected());
}

TEST_F(LaunchTest, PackageInfoListsTheFourUnits)
{
    const char* const* units = GetPackageInfoTable();
    QStringList names;
    // A null pointer ends the table; a null table gives an empty list and a failed comparison, not
    // a crash.
    for (; units && *units; ++units) {
        names << QString::fromLatin1(*units);
    }
    EXPECT_EQ(names, (QStringList{"Pkg_fsc41500", "Cli_fsc41510", "Cli_fsc41520", "Cli_fsc41500"}));
}

} // namespace
