// The data-aware grid acting as a user would: typing, column and row moves with their
// vetoes, appending, deleting, cancel on exit, pick lists, ellipsis and FocusControl.
#include "Exceptions.h"
#include "ScriptedDialogs.h"
#include "TDBGrid.h"
#include "TForm.h"
#include "TMaskEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace classlib;

namespace {

enum Col { cCode, cName, cKind, cValue };

struct GridForm {
    ScriptedDialogs dlg;
    TForm form{nullptr, QStringLiteral("frmGrade")};
    TClientDataSet cds{nullptr, QStringLiteral("cdsTeste")};
    TDataSource dts{nullptr, QStringLiteral("dtsTeste")};
    TDBGrid* grid = new TDBGrid(&form, QStringLiteral("dbgTeste"));
    TMaskEdit* other = new TMaskEdit(&form, QStringLiteral("edOutro"));
    QStringList log;

    GridForm()
    {
        cds.AddField(QStringLiteral("CODE"), TFieldType::String, 10)->DisplayLabel = QStringLiteral("Código");
        cds.AddField(QStringLiteral("NAME"), TFieldType::String, 30)->DisplayLabel = QStringLiteral("Nome");
        cds.AddField(QStringLiteral("KIND"), TFieldType::String, 1);
        cds.AddField(QStringLiteral("VALUE"), TFieldType::Float);
        cds.CreateDataSet();
        const QStringList names = {"Um", "Dois", "Três"};
        for (int i = 0; i < names.size(); ++i) {
            cds.Append();
            cds.FieldByName("CODE")->SetAsString(QString::number(i + 1));
            cds.FieldByName("NAME")->SetAsString(names[i]);
            cds.FieldByName("VALUE")->SetAsFloat(10.0 * (i + 1));
            cds.Post();
        }
        cds.MergeChangeLog();
        cds.First();
        dts.SetDataSet(&cds);
        grid->SetDataSource(&dts);
        grid->AddColumn(QStringLiteral("CODE"), 48)->SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
        grid->AddColumn(QStringLiteral("NAME"), 144);
        grid->AddColumn(QStringLiteral("KIND"))->SetPickList({QStringLiteral("Débito"), QStringLiteral("Crédito")});
        grid->AddColumn(QStringLiteral("VALUE"), 96)->SetReadOnly(true);
        grid->OnColEnter = [this](QObject*) {
            log << QStringLiteral("colenter ") + grid->SelectedField()->FieldName();
        };
        grid->OnColExit = [this](QObject*) { log << QStringLiteral("colexit ") + grid->SelectedField()->FieldName(); };
        auto* l = new QVBoxLayout(&form);
        l->addWidget(grid);
        l->addWidget(other);
        form.resize(600, 300);
        form.show();
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        EXPECT_TRUE(form.SetFocusedControl(grid));
    }
    ~GridForm()
    {
        EXPECT_TRUE(dlg.unexpected().isEmpty()) << dlg.unexpected().join(" | ").toStdString();
        EXPECT_TRUE(dlg.pending().isEmpty()) << dlg.pending().join(" | ").toStdString();
    }
    QString text(const char* field) const { return cds.FieldByName(field)->AsString(); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(grid, k, m); }
};

} // namespace

TEST(ControlsGrid, ShowsFieldsWithTitlesAndExactWidths)
{
    GridForm g;
    QAbstractItemModel* m = g.grid->model();
    EXPECT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->headerData(cCode, Qt::Horizontal).toString(), QStringLiteral("Código"));
    EXPECT_EQ(m->headerData(cKind, Qt::Horizontal).toString(), QStringLiteral("KIND"));
    EXPECT_EQ(g.grid->horizontalHeader()->sectionSize(cCode), 48);
    EXPECT_EQ(g.grid->horizontalHeader()->sectionSize(cName), 144);
    EXPECT_FALSE(g.grid->verticalHeader()->isVisible());
    // Painting reads each row through the field, OnGetText seeing its sibling fields.
    g.cds.FieldByName("NAME")->OnGetText = [&](TField*, QString& text, bool) {
        text = g.cds.FieldByName("CODE")->AsString() + QStringLiteral("-") + g.cds.FieldByName("NAME")->AsString();
    };
    EXPECT_EQ(m->data(m->index(2, cName)).toString(), QStringLiteral("3-Três"));
}

TEST(ControlsGrid, TypingStartsEditingThroughOnKeyPress)
{
    GridForm g;
    g.grid->OnKeyPress = [](QObject*, QChar& key) { key = key == QLatin1Char('x') ? QChar() : key.toUpper(); };
    ASSERT_TRUE(g.grid->SetSelectedIndex(cName));
    QTest::keyClick(g.grid, Qt::Key_X); // discarded: nothing starts
    EXPECT_EQ(g.cds.State(), TDataSetState::Browse);
    EXPECT_FALSE(g.grid->EditorMode());
    QTest::keyClicks(g.grid, QStringLiteral("axb"));
    EXPECT_EQ(g.cds.State(), TDataSetState::Edit);
    EXPECT_EQ(g.grid->EditorText(), QStringLiteral("AB"));
    g.key(Qt::Key_Tab); // leaving the cell writes it
    EXPECT_EQ(g.text("NAME"), QStringLiteral("AB"));
    EXPECT_EQ(g.grid->SelectedIndex(), int(cKind));
}

TEST(ControlsGrid, TypingIntoAMaskedCellReplacesItsText)
{
    enum class Start { EmptyInsert, FilledEdit, FilledBrowse };
    const struct {
        const char* name;
        const char* mask;
        Start start;
        const char* typed;
        const char* stored;
    } cases[] = {
        {"code, new row", "9.9.9.9999;1;_", Start::EmptyInsert, "9999001", "9.9.9.9001"},
        {"code, filled row being edited", "9.9.9.9999;1;_", Start::FilledEdit, "4110100", "4.1.1.0100"},
        {"code, filled row browsing", "9.9.9.9999;1;_", Start::FilledBrowse, "3110001", "3.1.1.0001"},
        {"code without literals", "9.9.9.9999;0;_", Start::FilledBrowse, "4110100", "4110100"},
        {"date, new row", "!99/99/9999;1;_", Start::EmptyInsert, "10032026", "10/03/2026"},
        {"date typed with its slashes", "!99/99/9999;1;_", Start::FilledBrowse, "15/03/2026", "15/03/2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GridForm g;
        g.cds.FieldByName("CODE")->EditMask = QString::fromLatin1(c.mask);
        g.cds.Edit();
        g.cds.FieldByName("CODE")->SetAsString(QStringLiteral("1.2.3.4567"));
        g.cds.Post();
        if (c.start == Start::EmptyInsert) {
            g.cds.Insert();
        } else if (c.start == Start::FilledEdit) {
            g.cds.Edit();
        }
        ASSERT_TRUE(g.grid->SetSelectedIndex(cName));
        ASSERT_TRUE(g.grid->SetSelectedIndex(cCode));
        QTest::keyClicks(g.grid->Editor() ? g.grid->Editor() : static_cast<QWidget*>(g.grid),
                         QString::fromLatin1(c.typed));
        g.key(Qt::Key_Tab);
        EXPECT_EQ(g.text("CODE").toStdString(), c.stored);
    }
}

TEST(ControlsGrid, KeysOnTheGridGoToItsOpenEditorOnce)
{
    GridForm g;
    ASSERT_TRUE(g.grid->SetSelectedIndex(cName));
    g.key(Qt::Key_F2);
    ASSERT_TRUE(g.grid->EditorMode());
    g.grid->setFocus();     // as after a message box closed over the cell
    g.key(Qt::Key_Control); // the editor has no use for it: it must not come back for ever
    g.key(Qt::Key_End);
    QTest::keyClicks(g.grid, QStringLiteral("s"));
    EXPECT_EQ(g.grid->EditorText(), QStringLiteral("Ums"));
    // A selecting key the masked editor leaves alone goes up once, from the editor and the grid.
    g.cds.FieldByName("CODE")->EditMask = QStringLiteral("9.9.9.9999;1;_");
    ASSERT_TRUE(g.grid->SetSelectedIndex(cCode));
    g.key(Qt::Key_F2);
    ASSERT_TRUE(g.grid->Editor());
    QTest::keyClick(g.grid->Editor(), Qt::Key_End, Qt::ShiftModifier);
    g.key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_TRUE(g.grid->EditorMode());
}

TEST(ControlsGrid, ReadOnlyColumnDoesNotEdit)
{
    GridForm g;
    ASSERT_TRUE(g.grid->SetSelectedIndex(cValue));
    QTest::keyClicks(g.grid, QStringLiteral("5"));
    EXPECT_EQ(g.cds.State(), TDataSetState::Browse);
    g.grid->SetEditing(false);
    ASSERT_TRUE(g.grid->SetSelectedIndex(cName));
    QTest::keyClicks(g.grid, QStringLiteral("z"));
    EXPECT_EQ(g.cds.State(), TDataSetState::Browse);
}

TEST(ControlsGrid, ThrowingColExitKeepsTheColumn)
{
    GridForm g;
    g.grid->OnColExit = [&](QObject*) {
        if (g.text("CODE").isEmpty()) {
            throw Exception(QStringLiteral("Código obrigatório."));
        }
    };
    g.key(Qt::Key_F2);
    g.grid->SetEditorText(QString());
    g.dlg.expectError(QStringLiteral("Código obrigatório."));
    g.key(Qt::Key_Tab);
    EXPECT_EQ(g.grid->SelectedIndex(), int(cCode));
    g.grid->SetEditorText(QStringLiteral("9"));
    g.key(Qt::Key_Tab);
    EXPECT_EQ(g.grid->SelectedIndex(), int(cName));
    EXPECT_EQ(g.text("CODE"), QStringLiteral("9"));
}

TEST(ControlsGrid, ColumnEventsRunInOrder)
{
    GridForm g;
    g.key(Qt::Key_Tab);
    g.key(Qt::Key_Right);
    g.key(Qt::Key_Backtab);
    EXPECT_EQ(g.log, (QStringList{"colexit CODE", "colenter NAME", "colexit NAME", "colenter KIND", "colexit KIND",
                                  "colenter NAME"}));
}

TEST(ControlsGrid, RowChangePostsAndAFailedPostKeepsTheRow)
{
    struct Case {
        const char* name;
        bool failPost;
        std::function<void(GridForm&)> move;
    };
    const std::vector<Case> cases = {
        {"down posts", false, [](GridForm& g) { g.key(Qt::Key_Down); }},
        {"click posts", false,
         [](GridForm& g) {
             QTest::mouseClick(g.grid->viewport(), Qt::LeftButton, {},
                               g.grid->visualRect(g.grid->model()->index(2, cName)).center());
         }},
        {"down refused", true, [](GridForm& g) { g.key(Qt::Key_Down); }},
        {"click refused", true,
         [](GridForm& g) {
             QTest::mouseClick(g.grid->viewport(), Qt::LeftButton, {},
                               g.grid->visualRect(g.grid->model()->index(2, cName)).center());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridForm g;
        if (c.failPost) {
            g.cds.BeforePost = [](TClientDataSet*) { throw Exception(QStringLiteral("Valor inválido.")); };
            g.dlg.expectError(QStringLiteral("Valor inválido."));
        }
        ASSERT_TRUE(g.grid->SetSelectedIndex(cName));
        QTest::keyClicks(g.grid, QStringLiteral("Novo"));
        c.move(g);
        if (c.failPost) {
            EXPECT_EQ(g.cds.RecNo(), 1);
            EXPECT_EQ(g.cds.State(), TDataSetState::Edit);
            EXPECT_EQ(g.grid->currentIndex().row(), 0);
        } else {
            EXPECT_EQ(g.cds.State(), TDataSetState::Browse);
            EXPECT_NE(g.cds.RecNo(), 1);
            EXPECT_EQ(g.grid->currentIndex().row(), g.cds.RecNo() - 1);
            g.cds.First();
            EXPECT_EQ(g.text("NAME"), QStringLiteral("Novo"));
        }
    }
}

TEST(ControlsGrid, DownOnTheLastRowAppendsOnce)
{
    GridForm g;
    g.key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(g.cds.RecNo(), 3);
    g.key(Qt::Key_Down);
    EXPECT_EQ(g.cds.State(), TDataSetState::Insert);
    EXPECT_EQ(g.cds.RecordCount(), 4);
    g.key(Qt::Key_Down); // an untouched insert does not append another
    EXPECT_EQ(g.cds.RecordCount(), 4);
    EXPECT_EQ(g.cds.State(), TDataSetState::Insert);
    g.key(Qt::Key_Up); // leaving the untouched insert drops it
    EXPECT_EQ(g.cds.State(), TDataSetState::Browse);
    EXPECT_EQ(g.cds.RecordCount(), 3);
    EXPECT_EQ(g.cds.RecNo(), 3);
}

TEST(ControlsGrid, CtrlDeleteAsksFirst)
{
    for (TModalResult answer : {mrNo, mrYes}) {
        GridForm g;
        g.dlg.expectMessage(answer, QStringLiteral("Excluir registro?"));
        g.key(Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(g.cds.RecordCount(), answer == mrYes ? 2 : 3);
        ASSERT_EQ(g.dlg.shown().size(), 1);
        EXPECT_EQ(g.dlg.shown()[0].type, TMsgDlgType::mtConfirmation);
        EXPECT_EQ(g.dlg.shown()[0].buttons, mbYes | mbNo);
    }
}

TEST(ControlsGrid, CancelOnExitDropsOnlyAnUntouchedInsert)
{
    struct Case {
        const char* name;
        bool cancelOnExit;
        bool touch;
        TDataSetState expected;
        int rows;
    };
    const std::vector<Case> cases = {
        {"untouched, cancel on exit", true, false, TDataSetState::Browse, 3},
        {"modified, cancel on exit", true, true, TDataSetState::Insert, 4},
        {"untouched, no cancel on exit", false, false, TDataSetState::Insert, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridForm g;
        TDBGridOptions o = g.grid->Options();
        o.setFlag(dgCancelOnExit, c.cancelOnExit);
        g.grid->SetOptions(o);
        g.key(Qt::Key_Insert);
        ASSERT_EQ(g.cds.State(), TDataSetState::Insert);
        if (c.touch) {
            QTest::keyClicks(g.grid, QStringLiteral("7"));
        }
        EXPECT_TRUE(g.form.SetFocusedControl(g.other));
        EXPECT_EQ(g.cds.State(), c.expected);
        EXPECT_EQ(g.cds.RecordCount(), c.rows);
        if (c.touch) {
            EXPECT_EQ(g.text("CODE"), QStringLiteral("7"));
        }
    }
}

TEST(ControlsGrid, PickListStoresTheFirstLetterOfAOneCharacterField)
{
    GridForm g;
    ASSERT_TRUE(g.grid->SetSelectedIndex(cKind));
    g.key(Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(g.grid->Editor());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    combo->setCurrentIndex(1);
    Q_EMIT combo->activated(1);
    EXPECT_EQ(g.text("KIND"), QStringLiteral("C"));
    EXPECT_EQ(g.cds.State(), TDataSetState::Edit);
}

TEST(ControlsGrid, EllipsisButtonFiresOnEditButtonClick)
{
    GridForm g;
    QStringList clicks;
    g.grid->OnEditButtonClick = [&](QObject* sender) {
        clicks << sender->objectName() + QLatin1Char(' ') + g.grid->SelectedField()->FieldName();
    };
    auto* button = g.grid->findChild<QToolButton*>(QStringLiteral("dbgTesteEllipsis"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    g.key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, (QStringList{"dbgTeste CODE", "dbgTeste CODE"}));
    g.key(Qt::Key_Tab);
    EXPECT_FALSE(button->isVisible()); // only the column with the button shows it
}

TEST(ControlsGrid, FocusControlSelectsTheColumnWithoutColumnEvents)
{
    GridForm g;
    ASSERT_TRUE(g.form.SetFocusedControl(g.other));
    g.log.clear();
    g.cds.FieldByName("VALUE")->FocusControl();
    EXPECT_EQ(g.form.ActiveControl(), g.grid);
    EXPECT_EQ(g.grid->SelectedField(), g.cds.FieldByName("VALUE"));
    EXPECT_EQ(g.grid->currentIndex().column(), int(cValue));
    EXPECT_TRUE(g.log.isEmpty());
}

TEST(ControlsGrid, CurrentRowFollowsTheSetAndDisabledControlsHoldUpdates)
{
    GridForm g;
    g.cds.Last();
    EXPECT_EQ(g.grid->currentIndex().row(), 2);
    int changes = 0;
    QObject::connect(g.grid->model(), &QAbstractItemModel::rowsInserted, [&] { ++changes; });
    QObject::connect(g.grid->model(), &QAbstractItemModel::dataChanged, [&] { ++changes; });
    g.cds.DisableControls();
    for (int i = 0; i < 20; ++i) {
        g.cds.Append();
        g.cds.FieldByName("CODE")->SetAsString(QString::number(100 + i));
        g.cds.Post();
    }
    EXPECT_EQ(changes, 0);
    g.cds.EnableControls();
    EXPECT_EQ(g.grid->model()->rowCount(), 23);
    EXPECT_EQ(g.grid->currentIndex().row(), g.cds.RecNo() - 1);
}
