/*
 * Exercises the screen widgets without a user: date and number edits through their values and
 * shown text, the lookup button through a driver that clicks and reports focus, and the busy
 * indicator through its overlay and cursor. The button tests share a form in which label, edit,
 * button and dataset are wired together. Their dialogs are scripted: a test queues the expected
 * list or error box before the click, and the handlers append to an event list that proves the
 * order of steps.
 */
#include "BusyIndicator.h"
#include "ClientDataSet.h"
#include "Routines.h"
#include "ScreenDriver.h"
#include "TBtnPesquisa.h"
#include "TDateEditPlus.h"
#include "TForm.h"
#include "TLabel.h"
#include "TMaskEdit.h"
#include "TNumberEdit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDate>
#include <QLabel>
#include <gtest/gtest.h>

using classlib::TFieldType;
using testsupport::ScreenDriver;

TEST(TDateEditPlusTest, WeekdayAndColourFollowTheText)
{
    TDateEditPlus dep(nullptr, "depInicial");
    struct Case {
        QDate date;
        const char* weekday;
    } cases[] = {
        {QDate(2026, 1, 4), "Domingo"}, {QDate(2026, 1, 5), "Segunda"}, {QDate(2026, 1, 6), "Terça"},
        {QDate(2026, 1, 7), "Quarta"},  {QDate(2026, 1, 8), "Quinta"},  {QDate(2026, 1, 9), "Sexta"},
        {QDate(2026, 1, 10), "Sábado"},
    };
    for (const auto& c : cases) {
        dep.SetQDate(c.date);
        EXPECT_EQ(dep.WeekdayLabel()->text(), QString::fromUtf8(c.weekday));
        EXPECT_EQ(dep.palette().color(QPalette::Text), QColor(Qt::blue));
        EXPECT_EQ(dep.GetDate(), classlib::dateToDays(c.date));
        EXPECT_NO_THROW(dep.CheckValidDate());
    }
    // February has no 31st, so the text stays as typed but counts as no date: no weekday, no blue,
    // and GetDate gives 0. Only CheckValidDate tells this case from an empty edit, by raising.
    dep.SetText("31/02/2026");
    EXPECT_TRUE(dep.WeekdayLabel()->text().isEmpty());
    EXPECT_NE(dep.palette().color(QPalette::Text), QColor(Qt::blue));
    EXPECT_EQ(dep.GetDate(), 0);
    try {
        dep.CheckValidDate();
        FAIL() << "accepted 31/02/2026";
    } catch (const classlib::Exception& e) {
        EXPECT_EQ(e.Message(), "Data inválida: '31/02/2026'.");
    }
    // Zero stands for no date in both directions: setting it empties the text, and an empty text
    // reads back as 0.
    dep.SetDate(0);
    EXPECT_EQ(dep.Text(), "");
    EXPECT_EQ(dep.GetDate(), 0);
    EXPECT_NO_THROW(dep.CheckValidDate()) << "an empty date is not invalid";
}

TEST(TDateEditPlusTest, KeepsWholeDaysOnly)
{
    TDateEditPlus dep;
    // The fraction is the time of day, so 0.75 is 18:00. It is dropped, not rounded, or the edit
    // would show 01/01/2027.
    dep.SetDate(classlib::dateToDays(QDate(2026, 12, 31)) + 0.75);
    EXPECT_EQ(dep.Text(), "31/12/2026");
    EXPECT_EQ(dep.GetDate(), classlib::dateToDays(QDate(2026, 12, 31)));
}

TEST(TNumberEditTest, ShowsTwoDecimalsWithTheLocalesSeparators)
{
    TNumberEdit ned(nullptr, "nedAdicao");
    struct Case {
        double value;
        // The last case rounds its half away from zero, -12.345 to "-12,35", and zero is shown as
        // "0,00" rather than as an empty edit.
        const char* text;
    } cases[] = {{1234.5, "1.234,50"}, {0, "0,00"}, {1000000, "1.000.000,00"}, {-12.345, "-12,35"}};
    for (const auto& c : cases) {
        ned.SetNumber(c.value);
        EXPECT_EQ(ned.text(), c.text);
    }
    EXPECT_TRUE(ned.isReadOnly());
    EXPECT_TRUE(ned.alignment() & Qt::AlignRight);
    EXPECT_FALSE(ned.hasFrame());
}

// Builds a form with a lookup button tied to one edit, plus a second edit that only holds the
// focus. The dataset starts with its fields but no rows, so each test decides whether, and at
// which step, fill() supplies the companies.
class BtnPesquisaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QHBoxLayout(&form);
        label = new classlib::TLabel(&form, "lblEmpresa", "Empresa");
        edit = new classlib::TMaskEdit(&form, "medCdEmpresa");
        // The list's title is taken from the label that points to the edit, so without this link
        // the title check would have no "Empresa" to find.
        label->SetFocusControl(edit);
        other = new classlib::TMaskEdit(&form, "medOutro");
        btp = new TBtnPesquisa(&form, "btpEmpresa");
        layout->addWidget(label);
        layout->addWidget(edit);
        layout->addWidget(btp);
        layout->addWidget(other);
        btp->SetAssociate(edit);
        btp->DataSource = &dts;
        btp->FieldCodigo = "CDEMPRESA";
        btp->EmptyError = "Nenhuma empresa cadastrada.";
        dts.SetDataSet(&cds);
        cds.AddField("CDEMPRESA", TFieldType::String, 2);
        cds.AddField("NMEMPRESA", TFieldType::String, 40);
        cds.CreateDataSet();
        driver = std::make_unique<ScreenDriver>(&form);
        // The focus starts away from the associated edit; otherwise a pick that failed to move it
        // there would go unnoticed.
        driver->focus(other);
    }
    void fill()
    {
        for (auto [cd, nm] :
             {std::pair{"01", "Empresa Demonstração Ltda."}, std::pair{"02", "Comércio Exemplo S.A."}}) {
            cds.Append();
            cds.FieldByName("CDEMPRESA")->SetAsString(cd);
            cds.FieldByName("NMEMPRESA")->SetAsString(nm);
            cds.Post();
        }
    }

    ScreenDriver::DialogsScope dialogs;
    classlib::TForm form;
    classlib::TClientDataSet cds;
    classlib::TDataSource dts;
    // The widgets are children of the form, which deletes them, so these pointers own nothing.
    classlib::TLabel* label = nullptr;
    classlib::TMaskEdit* edit = nullptr;
    classlib::TMaskEdit* other = nullptr;
    TBtnPesquisa* btp = nullptr;
    std::unique_ptr<ScreenDriver> driver;
    QStringList events;
};

TEST_F(BtnPesquisaTest, PickRunsBeforeLookupAfterThenFillsAndFocusesTheEdit)
{
    // The rows are loaded only here, so a list appearing at all proves that this handler ran
    // before the check for an empty dataset.
    btp->OnBeforePesq = [this](QObject*, bool&) {
        events << "before";
        fill();
    };
    btp->OnAfterPesq = [this](QObject*) { events << "after:" + cds.FieldByName("CDEMPRESA")->AsString(); };
    dialogs->expectLookup([this](classlib::TDataSource* source) {
        events << "lookup";
        EXPECT_EQ(source, &dts);
        // The answer is the zero-based row to pick: 1 is the second company, so the after handler
        // already sees "02" as the current record.
        return 1;
    });
    driver->click(btp);
    EXPECT_EQ(events, (QStringList{"before", "lookup", "after:02"}));
    EXPECT_EQ(edit->Text(), "02");
    EXPECT_EQ(driver->focused(), edit);
    ASSERT_FALSE(dialogs->shown().isEmpty());
    EXPECT_EQ(dialogs->shown().last().title, "Empresa") << "title from the edit's label";
    EXPECT_TRUE(dialogs->unexpected().isEmpty());
}

TEST_F(BtnPesquisaTest, EmptyListShowsTheErrorAndStops)
{
    btp->OnAfterPesq = [this](QObject*) { events << "after"; };
    // Nothing calls fill() here, so the button meets an empty dataset, shows its EmptyError text
    // and never reaches the after handler.
    dialogs->expectError("Nenhuma empresa cadastrada.");
    driver->click(btp);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(dialogs->unexpected().isEmpty());
    EXPECT_TRUE(dialogs->pending().isEmpty());
    EXPECT_EQ(edit->Text(), "");
}

TEST_F(BtnPesquisaTest, BeforeCanStopAndAbortInAfterEndsSilently)
{
    fill();
    // Clearing the flag ends the search before any dialog, although the dataset has rows that
    // could be listed.
    btp->OnBeforePesq = [](QObject*, bool& continua) { continua = false; };
    driver->click(btp);
    EXPECT_TRUE(dialogs->shown().isEmpty()) << "stopped before the list";

    // The stopping handler has to go first, or the second click would never reach the list and the
    // abort.
    btp->OnBeforePesq = nullptr;
    btp->OnAfterPesq = [](QObject*) { classlib::Abort(); };
    dialogs->expectLookup([](classlib::TDataSource*) { return 0; });
    driver->click(btp);
    EXPECT_EQ(edit->Text(), "") << "an abort in OnAfterPesq keeps the edit";
    EXPECT_EQ(driver->focused(), other);
    EXPECT_TRUE(dialogs->unexpected().isEmpty());

    // -1 means the list was closed without a choice, which skips the after handler.
    dialogs->expectLookup([](classlib::TDataSource*) { return -1; });
    btp->OnAfterPesq = [this](QObject*) { events << "after"; };
    driver->click(btp);
    EXPECT_TRUE(events.isEmpty()) << "nothing chosen, nothing after";
}

TEST(BusyIndicatorTest, VisibleWhileActiveAndHarmlessWhenNot)
{
    DeactiveShowAvi(); // nothing active: no effect
    EXPECT_FALSE(BusyIndicator::isActive());
    QWidget main;
    main.resize(400, 300);
    main.show();
    ActiveShowAvi(&main, 6, "Carregando lançamentos...");
    EXPECT_TRUE(BusyIndicator::isActive());
    EXPECT_EQ(BusyIndicator::lastText(), "Carregando lançamentos...");
    // Without an override cursor Qt returns null, so the check falls back to the arrow and fails
    // cleanly instead of reading through a null pointer.
    EXPECT_EQ(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
              Qt::WaitCursor);
    auto* overlay = main.findChild<QLabel*>("busyIndicator");
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    // A second activation on top of the first, with no text of its own, takes the default text of
    // its kind.
    ActiveShowAvi(&main, 0);
    EXPECT_EQ(BusyIndicator::lastText(), BusyIndicator::defaultText(0));
    // Two activations need two ends. The first one here leaves the indicator on, and only the
    // second hides the overlay and restores the cursor.
    DeactiveShowAvi();
    EXPECT_TRUE(BusyIndicator::isActive()) << "activations nest";
    DeactiveShowAvi();
    EXPECT_FALSE(BusyIndicator::isActive());
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // One end too many must not disturb the cursor.
    DeactiveShowAvi();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
