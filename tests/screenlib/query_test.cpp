#include "HostSettings.h"
#include "TADOIBQuery.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using classlib::TFieldType;

namespace {

// The two lookups of the screen, as the screen writes them.
const QStringList kEmpresaSql{
    "SELECT CDEMPRESA, NMEMPRESA",
    "  FROM EMPRESA",
    " WHERE ((CDEMPRESA = :P_CDEMPRESA) OR ('T' = :P_TCDEMPRESA))",
    " ORDER BY 1",
};
const QStringList kContCtblSql{
    "SELECT CDCONTCTBL, NMCONTCTBL,",
    "       CDNVCONTCTBL, IDTIPOCONT,",
    "       IDCONTCCUS,   IDTIPOCOME, IDTIPOCOME IDLANCCOME",
    "FROM CONTCTBL",
    "WHERE",
    "     (CDCONTCTBL = :P_CDCONTCTBL OR :P_TCDCONTCTBL = 'T') AND",
    "     (IDTIPOCONT = 'A')",
    "ORDER BY CDCONTCTBL,",
    "         CDNVCONTCTBL",
    " ",
    " ",
    " ",
};

class QueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("geral.db");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "querytest-setup");
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            for (const char* sql : {
                     "CREATE TABLE EMPRESA (CDEMPRESA VARCHAR(2) PRIMARY KEY, NMEMPRESA VARCHAR(40))",
                     "INSERT INTO EMPRESA VALUES ('02', 'Comércio Exemplo S.A.')",
                     "INSERT INTO EMPRESA VALUES ('01', 'Empresa Demonstração Ltda.')",
                     "CREATE TABLE CONTCTBL (CDCONTCTBL VARCHAR(18) PRIMARY KEY, NMCONTCTBL VARCHAR(40),"
                     " CDNVCONTCTBL CHAR(1), IDTIPOCONT CHAR(1), IDCONTCCUS CHAR(1), IDTIPOCOME CHAR(1))",
                     "INSERT INTO CONTCTBL VALUES ('1', 'Ativo', '1', 'S', 'N', 'N')",
                     "INSERT INTO CONTCTBL VALUES ('1.1.1.01.0001', 'Caixa Geral', '5', 'A', 'N', 'N')",
                     "INSERT INTO CONTCTBL VALUES ('1.1.1.01.0002', 'Bancos Conta Movimento', '5', 'A', 'N', 'N')",
                 }) {
                ASSERT_TRUE(q.exec(sql)) << sql;
            }
        }
        QSqlDatabase::removeDatabase("querytest-setup");
        HostSettings::reset();
        HostSettings::setDatabase(path);
    }
    void TearDown() override { HostSettings::reset(); }

    QTemporaryDir dir;
};

QStringList column(classlib::TClientDataSet& ds, const QString& name)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        out << ds.FieldByName(name)->AsString();
    }
    return out;
}

} // namespace

TEST_F(QueryTest, CompanyLookupByCodeOrAll)
{
    TADOIBQuery qry(nullptr, "qryEmpresa");
    qry.SQL = kEmpresaSql;
    classlib::TField* cd = qry.AddField("CDEMPRESA", TFieldType::String, 2);
    qry.AddField("NMEMPRESA", TFieldType::String, 40);
    cd->DisplayLabel = "Código";

    struct Case {
        const char* code;
        const char* all;
        QStringList codes;
    } cases[] = {
        {"01", "", {"01"}},
        {"", "T", {"01", "02"}},
        {"03", "", {}},
        {"01' OR '1'='1", "", {}}, // a value is never part of the text
    };
    for (const auto& c : cases) {
        qry.Close();
        qry.ParamByName("P_CDEMPRESA")->SetAsString(c.code);
        qry.ParamByName("P_TCDEMPRESA")->SetAsString(c.all);
        qry.Open();
        EXPECT_EQ(qry.IsEmpty(), c.codes.isEmpty()) << c.code;
        EXPECT_EQ(column(qry, "CDEMPRESA"), c.codes) << c.code;
    }
    qry.ParamByName("P_CDEMPRESA")->SetAsString("01");
    qry.ParamByName("P_TCDEMPRESA")->SetAsString("");
    qry.Open();
    EXPECT_EQ(qry.RecNo(), 1);
    EXPECT_EQ(qry.FieldByName("NMEMPRESA")->AsString(), "Empresa Demonstração Ltda.");
    EXPECT_EQ(qry.FieldByName("CDEMPRESA"), cd) << "persistent fields stay bound";
    EXPECT_EQ(cd->DisplayLabel, "Código");
}

TEST_F(QueryTest, AccountLookupCreatesFieldsFromTheResult)
{
    TADOIBQuery qry(nullptr, "qryContCtbl");
    qry.SQL = kContCtblSql;
    qry.ParamByName("P_CDCONTCTBL")->SetAsString("1.1.1.01.0002");
    qry.ParamByName("P_TCDCONTCTBL")->SetAsString("");
    qry.Open();
    ASSERT_FALSE(qry.IsEmpty());
    EXPECT_EQ(qry.FieldByName("NMCONTCTBL")->AsString(), "Bancos Conta Movimento");
    EXPECT_EQ(qry.FieldByName("IDLANCCOME")->AsString(), "N");

    qry.Close();
    qry.ParamByName("P_CDCONTCTBL")->SetAsString("");
    qry.ParamByName("P_TCDCONTCTBL")->SetAsString("T");
    qry.Open();
    EXPECT_EQ(column(qry, "CDCONTCTBL"), (QStringList{"1.1.1.01.0001", "1.1.1.01.0002"})) << "analytic accounts only";

    qry.Close();
    qry.ParamByName("P_CDCONTCTBL")->SetAsString("1");
    qry.ParamByName("P_TCDCONTCTBL")->SetAsString("");
    qry.Open();
    EXPECT_TRUE(qry.IsEmpty()) << "a synthetic account is not offered";
}

TEST_F(QueryTest, DatabaseErrorRaisesTheDriversText)
{
    TADOIBQuery qry;
    qry.SQL = QStringList{"SELECT NADA FROM TABELA_INEXISTENTE"};
    try {
        qry.Open();
        FAIL() << "opened";
    } catch (const classlib::Exception& e) {
        EXPECT_TRUE(e.Message().contains("TABELA_INEXISTENTE", Qt::CaseInsensitive)) << e.what();
    }
    EXPECT_FALSE(qry.Active());
}

TEST_F(QueryTest, NoDatabaseConfiguredIsAClearError)
{
    HostSettings::reset();
    TADOIBQuery qry;
    qry.SQL = kEmpresaSql;
    EXPECT_THROW(qry.Open(), classlib::Exception);
}
