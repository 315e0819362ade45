// The screens' lookups on the host's shared connection: answered by a real server, whose users
// see only their companies.
#include "HostServer.h"
#include "HostSettings.h"
#include "NetConnection.h"
#include "ServerAccess.h"
#include "TADOIBQuery.h"
#include "TestServer.h"

#include <gtest/gtest.h>

using classlib::TFieldType;

namespace {

// Gives each test its own running server and points the host's settings at its port. Settings and
// login are shared by the whole process, so TearDown clears the prompt, the remembered login and
// the settings; otherwise one test's user would carry over to the next.
class QueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.start();
        HostSettings::reset();
        HostSettings::setWebPort(server.port());
    }
    void TearDown() override
    {
        ServerAccess::setLoginPrompt({});
        ServerAccess::forgetLogin();
        HostSettings::reset();
    }

    // Values go to ServerParams by position: {"01", ""} sets P_CDEMPRESA to "01" and P_TCDEMPRESA
    // to empty. There must be no more values than parameters. Closing first makes Open ask the
    // server again when the query is reused.
    static void lookUp(TADOIBQuery& qry, const QStringList& values)
    {
        qry.Close();
        for (int i = 0; i < values.size(); ++i) {
            qry.ParamByName(qry.ServerParams.at(i))->SetAsString(values.at(i));
        }
        qry.Open();
    }

    testsupport::TestServer server;
};

// Walks the whole set and leaves the cursor at its end, so a caller that needs a current row must
// position it again.
QStringList column(classlib::TClientDataSet& ds, const QString& name)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        out << ds.FieldByName(name)->AsString();
    }
    return out;
}

// Built without a parent: the caller owns the result and has to delete it.
TADOIBQuery* companyLookup()
{
    auto* qry = new TADOIBQuery(nullptr, "qryEmpresa");
    qry->ServerMethod = "getEmpresas";
    qry->ServerParams = QStringList{"P_CDEMPRESA", "P_TCDEMPRESA"};
    return qry;
}

} // namespace

TEST_F(QueryTest, CompanyLookupByCodeOrAll)
{
    std::unique_ptr<TADOIBQuery> qry(companyLookup());
    // Declared before the first Open, so that each lookup has to fill these same field objects;
    // the pointer is compared at the end.
    classlib::TField* cd = qry->AddField("CDEMPRESA", TFieldType::String, 2);
    qry->AddField("NMEMPRESA", TFieldType::String, 40);
    cd->DisplayLabel = "Código";

    // A code alone finds one company, "T" in the second parameter lists them all, and an unknown
    // code gives an empty set, not an error.
    struct Case {
        const char* code;
        const char* all;
        QStringList codes;
    } cases[] = {
        {"01", "", {"01"}},
        {"", "T", {"01", "02"}},
        {"03", "", {}},
        {"01' OR '1'='1", "", {}}, // a value is never part of a statement
    };
    for (const auto& c : cases) {
        lookUp(*qry, {c.code, c.all});
        EXPECT_EQ(qry->IsEmpty(), c.codes.isEmpty()) << c.code;
        EXPECT_EQ(column(*qry, "CDEMPRESA"), c.codes) << c.code;
    }
    // The last case found nothing, so a row is fetched again before the current record is checked.
    lookUp(*qry, {"01", ""});
    EXPECT_EQ(qry->RecNo(), 1);
    EXPECT_EQ(qry->FieldByName("NMEMPRESA")->AsString(), "Empresa Demonstração Ltda.");
    EXPECT_EQ(qry->FieldByName("CDEMPRESA"), cd) << "persistent fields stay bound";
    EXPECT_EQ(cd->DisplayLabel, "Código");
}

TEST_F(QueryTest, AccountLookupOffersTheAnalyticAccountsOnly)
{
    TADOIBQuery qry(nullptr, "qryContCtbl");
    qry.ServerMethod = "getContasContabeis";
    qry.ServerParams = QStringList{"P_CDEMPRESA", "P_CDCONTCTBL", "P_TCDCONTCTBL"};
    lookUp(qry, {"01", "1.1.1.01.0002", ""});
    ASSERT_FALSE(qry.IsEmpty());
    EXPECT_EQ(qry.FieldByName("NMCONTCTBL")->AsString(),
              server.query("SELECT NMCONTCTBL FROM CONTCTBL WHERE CDEMPRESA = '01' AND CDCONTCTBL = '1.1.1.01.0002'")
                  .value(0)
                  .value(0))
        << "the packet's fields when none were declared";
    EXPECT_EQ(qry.FieldByName("IDLANCCOME")->AsString(), "N");

    // The expected list is read straight from the table, sorted by code, so the comparison covers
    // the order as well as the contents.
    lookUp(qry, {"01", "", "T"});
    QStringList analytic;
    for (const QVariantList& row : server.query(
             "SELECT CDCONTCTBL FROM CONTCTBL WHERE CDEMPRESA = '01' AND IDTIPOCONT = 'A' ORDER BY CDCONTCTBL")) {
        analytic << row.value(0).toString();
    }
    // Two empty lists would compare equal and prove nothing.
    ASSERT_FALSE(analytic.isEmpty());
    EXPECT_EQ(column(qry, "CDCONTCTBL").join(' ').toStdString(), analytic.join(' ').toStdString())
        << "the company's own analytic accounts";

    // This also shows that the code is matched whole: 1.1.1.01.0002 begins with "1" and is still
    // not returned.
    lookUp(qry, {"01", "1", ""});
    EXPECT_TRUE(qry.IsEmpty()) << "a synthetic account is not offered";
}

TEST_F(QueryTest, AUserSeesOnlyTheCompaniesGranted)
{
    server.addUser("bia", "senha-da-bia", "02");
    // Stands in for the login dialog: it fills in the user and password through the references,
    // and returns true to go on with them. It has to be set before the first lookup, which needs
    // the login.
    ServerAccess::setLoginPrompt([](QString& user, QString& password, const QString&) {
        user = "bia";
        password = "senha-da-bia";
        return true;
    });
    std::unique_ptr<TADOIBQuery> qry(companyLookup());
    lookUp(*qry, {"", "T"});
    EXPECT_EQ(column(*qry, "CDEMPRESA"), QStringList{"02"});
    lookUp(*qry, {"01", ""});
    EXPECT_TRUE(qry->IsEmpty()) << "a company not granted is as one not stored";

    TADOIBQuery accounts;
    accounts.ServerMethod = "getContasContabeis";
    accounts.ServerParams = QStringList{"P_CDEMPRESA", "P_CDCONTCTBL", "P_TCDCONTCTBL"};
    // Unlike the company lookup, which comes back empty, this one must fail with a message naming
    // the user and the company.
    try {
        lookUp(accounts, {"01", "", "T"});
        FAIL() << "the accounts of a company not granted were listed";
    } catch (const classlib::Exception& e) {
        EXPECT_EQ(e.Message(), "O usuário bia não tem acesso à empresa 01. Nada foi gravado.");
    }
    EXPECT_FALSE(accounts.Active());
}

TEST_F(QueryTest, AnUnreachableServerIsAClearError)
{
    // SetUp has already stored the port, so the lookup goes to an address where nothing answers
    // any more.
    server.stop();
    std::unique_ptr<TADOIBQuery> qry(companyLookup());
    try {
        lookUp(*qry, {"", "T"});
        FAIL() << "opened";
    } catch (const classlib::Exception& e) {
        EXPECT_TRUE(e.Message().startsWith("Não foi possível conectar ao servidor de aplicação")) << e.what();
    }
    // A failed Open must leave the query closed, not open and empty, which would look like a
    // lookup without results.
    EXPECT_FALSE(qry->Active());
}
