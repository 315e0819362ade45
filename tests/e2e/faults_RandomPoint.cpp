// A session of saves with the server killed before a seeded step, at a seeded moment of it.
#include "Cli_fsc41500.h"
#include "Invariants.h"
#include "TDBGrid.h"
#include "WorkingDay.h"

#include <QRegularExpression>
#include <random>

namespace e2e {
namespace {

struct Run {
    unsigned seed;
    bool office; // users and TLS on
};

class RandomKillTest : public WorkingDay, public ::testing::WithParamInterface<Run> {
protected:
    bool office() const override { return GetParam().office; }
};

TEST_P(RandomKillTest, NothingAcceptedIsLostAndTheSessionCarriesOn)
{
    struct Step {
        const char* code;
        const char* relacao;
        double amount;
        bool parteB;
    };
    const Step steps[] = {{"2.04", "4", 10.5, false},
                          {"2.08", "1", 20, true},
                          {"3.03", "4", 30, false},
                          {"3.04", "1", 40, true},
                          {"2.11", "4", 50, false}};
    std::mt19937 random(GetParam().seed);
    // The raw engine output is used, which the C++ standard fixes for each seed, so a failing seed
    // repeats the same kill on any platform. The step is drawn first and the moment second;
    // swapping the two draws would change what each seed tests.
    const int killAt = int(random() % std::size(steps));
    const bool beforeRow = random() % 2 == 0;

    TfrmLalurA* s = screen();
    load();
    QList<double> accepted;
    for (int i = 0; i < int(std::size(steps)); ++i) {
        const Step& st = steps[i];
        const QString code = QString::fromLatin1(st.code);
        const QString parteB = st.parteB ? kParteB : QString();
        if (i == killAt && beforeRow) {
            server().kill();
            // The error has to be announced before the click that raises it. The server is back
            // before newAdjustment starts the row again, so the rest of this step runs as usual.
            dlg().expectError(QStringLiteral("servidor de aplicação"));
            driver().focus(s->dbgPadrao);
            driver().click(s->sbtIncluir);
            ASSERT_NO_THROW(server().restart());
        }
        const double nr = newAdjustment(code, QString::fromLatin1(st.relacao), st.amount, parteB);
        // Here the row already has its number, so the same nr is looked for after the failed
        // confirm and again after the repeated one.
        if (i == killAt && !beforeRow) {
            server().kill();
            dlg().expectError(QStringLiteral("servidor de aplicação"));
            confirm();
            EXPECT_FALSE(s->cdsLancParteAEspelho->Locate(QStringLiteral("NRSEQLALURA"), nr));
            ASSERT_NO_THROW(server().restart());
            // Saved on the screen while its send failed, the row waits in the change log; the
            // next save, of the same row taken up again, carries it.
            if (s->cdsLancParteA->State() == classlib::TDataSetState::Browse) {
                EXPECT_GT(s->cdsLancParteA->ChangeCount(), 0);
                // Taking the row into edit again gives the confirm below something to post; when
                // the failed save left it in edit, that confirm alone sends it.
                driver().click(s->sbtAlterar);
            }
        }
        confirm();
        EXPECT_TRUE(s->cdsLancParteAEspelho->Locate(QStringLiteral("NRSEQLALURA"), nr)) << code.toStdString();
        accepted << nr;
        // Rows of earlier steps are looked up again after each save, so a row dropped from the
        // mirror shows at the step where it goes.
        for (double a : accepted) {
            EXPECT_TRUE(s->cdsLancParteAEspelho->Locate(QStringLiteral("NRSEQLALURA"), a)) << a;
        }
    }
    EXPECT_TRUE(dlg().pending().isEmpty()) << "the error was shown";
    EXPECT_EQ(s->cdsLancParteA->ChangeCount(), 0);
    expectConsistent(QStringLiteral("end of the session"));
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomKillTest,
                         ::testing::Values(Run{3u, false}, Run{11u, false}, Run{2024u, false}, Run{90210u, false},
                                           Run{11u, true}, Run{90210u, true}),
                         [](const auto& info) {
                             // Seeds 11 and 90210 run in both modes and gtest needs unique names,
                             // so they become 11 and 11_users_tls.
                             return std::to_string(info.param.seed) + (info.param.office ? "_users_tls" : "");
                         });

} // namespace
} // namespace e2e
