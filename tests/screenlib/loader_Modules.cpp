// The host's package loader keeps several modules side by side: the Part B screen opens the
// adjustments screen, so loading one never unloads the other.
#include "PackageLoader.h"
#include "TestPaths.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(PackageLoaderTest, TwoModulesStayLoadedAndTheLastIsCurrent)
{
    PackageLoader loader(QString::fromUtf8(testsupport::modulesDir()));
    ASSERT_NO_THROW(loader.load(QStringLiteral("fsc41500")));
    ASSERT_NO_THROW(loader.load(QStringLiteral("parteb")));
    EXPECT_TRUE(loader.isLoaded(QStringLiteral("fsc41500")));
    EXPECT_TRUE(loader.isLoaded(QStringLiteral("parteb")));
    EXPECT_EQ(loader.loadedName(), QStringLiteral("parteb"));
    EXPECT_EQ(loader.units(), QStringList({QStringLiteral("Pkg_parteb"), QStringLiteral("Cli_parteb")}));
    EXPECT_EQ(loader.resolve("IniProcSelecao"), nullptr) << "the Part B package has no such entry";
    // Asking for a loaded one makes it current again, without loading it twice.
    ASSERT_NO_THROW(loader.load(QStringLiteral("fsc41500")));
    EXPECT_EQ(loader.loadedName(), QStringLiteral("fsc41500"));
    EXPECT_NE(loader.resolve("IniProcSelecao"), nullptr);
    EXPECT_TRUE(loader.isLoaded(QStringLiteral("parteb")));
    loader.unload();
    EXPECT_FALSE(loader.isLoaded(QStringLiteral("fsc41500")));
    EXPECT_FALSE(loader.isLoaded(QStringLiteral("parteb")));
    EXPECT_FALSE(loader.isLoaded());
}
