/*
 * Turns test steps into Qt input events on one form and reads back what the form then shows. Keys
 * go through keyTarget(), which finds the widget that holds the keyboard at that moment, while
 * mouse steps aim at a widget or a point in it. Input methods run the pending events before they
 * return, so a test can check the outcome straight away. Many of them report success by reading
 * the state back, so a refused move shows up as false. The form is held by a QPointer, which
 * becomes null when the form is destroyed.
 */
#include "ScreenDriver.h"

#include "TDBGrid.h"
#include "TForm.h"
#include "TMaskEdit.h"
#include "TPageControl.h"
#include "TSpeedButton.h"
#include "TTabSheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace testsupport {

ScreenDriver::ScreenDriver(classlib::TForm* form) : m_form(form)
{
    if (!form) {
        return;
    }
    QWidget* window = form->window();
    if (!window->isVisible()) {
        window->show();
    }
    // Qt gives keyboard focus only within the active window, so later hasFocus() and focusWidget()
    // checks depend on this.
    QApplication::setActiveWindow(window);
    waitUntil([window]() { return window->isVisible(); }, 2000);
    processEvents();
}

classlib::ScriptedDialogs* ScreenDriver::dialogs()
{
    auto* scripted = dynamic_cast<classlib::ScriptedDialogs*>(classlib::currentDialogs());
    if (!scripted) {
        // ADD_FAILURE marks the test as failed but does not end it, so the caller still receives
        // the null pointer.
        ADD_FAILURE() << "no ScriptedDialogs installed";
    }
    return scripted;
}

bool ScreenDriver::focus(QWidget* control)
{
    if (!m_form || !control) {
        return false;
    }
    const bool moved = m_form->SetFocusedControl(control);
    processEvents();
    return moved;
}

QWidget* ScreenDriver::focused() const
{
    return m_form ? m_form->ActiveControl() : nullptr;
}

// Prefers the widget with Qt's keyboard focus, such as an editor inside a grid, but passes over
// one outside this form. The form's active control comes next, and the form itself last.
QWidget* ScreenDriver::keyTarget() const
{
    if (QWidget* w = QApplication::focusWidget()) {
        if (!m_form || m_form->isAncestorOf(w) || w == m_form) {
            return w;
        }
    }
    if (QWidget* active = focused()) {
        return active;
    }
    return m_form.data();
}

void ScreenDriver::pressTab()
{
    pressKey(Qt::Key_Tab);
}

void ScreenDriver::pressBacktab()
{
    // Qt delivers Shift+Tab as Key_Backtab with Shift held, not as Key_Tab.
    pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
}

void ScreenDriver::pressKey(int key, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = keyTarget();
    if (!target) {
        return;
    }
    QTest::keyClick(target, Qt::Key(key), modifiers);
    processEvents();
}

// Leaves a control that already has the keyboard alone, so its cursor and selection stay as they
// are. Otherwise the move goes through the form's focus rules, and a veto leaves the focus where
// it was.
void ScreenDriver::takeKeys(QWidget* control)
{
    if (!control || control->hasFocus()) {
        return;
    }
    if (focused() != control) {
        focus(control);
    }
    if (!control->hasFocus() && focused() == control) {
        // The form's active control without the keyboard (a tab was clicked): click into it.
        QTest::mouseClick(control, Qt::LeftButton);
        processEvents();
    }
}

void ScreenDriver::typeText(QWidget* control, const QString& text)
{
    takeKeys(control);
    typeText(text);
}

void ScreenDriver::typeText(const QString& text)
{
    for (const QChar c : text) {
        // Looked up again for each character, because a key may move the focus or open an editor.
        QWidget* target = keyTarget();
        if (!target) {
            return;
        }
        if (c.unicode() < 0x80) {
            QTest::keyClicks(target, QString(c));
        } else {
            // QTest maps ASCII only; a Latin-1 letter's key code is its capital's code point.
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
        }
        processEvents();
    }
}

// Goes to the end of the text, selects back to its start and deletes. The control must accept the
// focus, since the keys go to whatever keyTarget() finds.
void ScreenDriver::clearText(QWidget* control)
{
    takeKeys(control);
    pressKey(Qt::Key_End);
    pressKey(Qt::Key_Home, Qt::ShiftModifier);
    pressKey(Qt::Key_Delete);
}

void ScreenDriver::click(classlib::TSpeedButton* button)
{
    if (!button) {
        ADD_FAILURE() << "click: no button";
        return;
    }
    // A real click on such a button would do nothing either, so this is not a test failure, unlike
    // a missing button.
    if (!button->isEnabled() || !button->isVisible()) {
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    processEvents();
}

// True means that the button exists, not that it reacted: a disabled or hidden one also gives
// true.
bool ScreenDriver::clickButton(const QString& objectName)
{
    auto* button = find<classlib::TSpeedButton>(objectName);
    if (!button) {
        return false;
    }
    click(button);
    return true;
}

bool ScreenDriver::clickRadio(QWidget* group, int index)
{
    const QList<QRadioButton*> buttons = group ? group->findChildren<QRadioButton*>() : QList<QRadioButton*>();
    if (index < 0 || index >= buttons.size()) {
        return false;
    }
    QTest::mouseClick(buttons.at(index), Qt::LeftButton);
    processEvents();
    // Read back after the click, so a button that did not take it gives false.
    return buttons.at(index)->isChecked();
}

bool ScreenDriver::clickTab(classlib::TPageControl* pages, classlib::TTabSheet* page)
{
    if (!pages || !page) {
        ADD_FAILURE() << "clickTab: no page";
        return false;
    }
    QTabBar* tabs = pages->tabBar();
    // The page's index serves as the index of its tab, and the click lands in the middle of that
    // tab.
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(page->PageIndex()).center());
    processEvents();
    return pages->ActivePage() == page;
}

namespace {

// Gives -1 both for a null grid and for a field without a column, so the callers' test for a
// negative index also protects their later use of the grid.
int columnIndex(classlib::TDBGrid* grid, const QString& fieldName)
{
    classlib::TColumn* column = grid ? grid->ColumnByFieldName(fieldName) : nullptr;
    return column ? column->Index() : -1;
}

} // namespace

bool ScreenDriver::selectCell(classlib::TDBGrid* grid, int row, const QString& fieldName)
{
    const int col = columnIndex(grid, fieldName);
    if (col < 0 || row < 0 || row >= rowCount(grid)) {
        return false;
    }
    // The focus is moved only when the grid is neither focused nor the form's active control. If
    // the form vetoes the move, the cell is not clicked.
    if (!grid->hasFocus() && focused() != grid && !focus(grid)) {
        return false;
    }
    const QModelIndex index = grid->model()->index(row, col);
    // Must come before visualRect(), which gives viewport coordinates: a cell scrolled out of view
    // has no point there to click.
    grid->scrollTo(index);
    const QRect rect = grid->visualRect(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    processEvents();
    // The click counts only if both row and column arrived, as the grid may refuse to leave the
    // current cell.
    return currentRow(grid) == row && grid->SelectedIndex() == col;
}

bool ScreenDriver::selectColumn(classlib::TDBGrid* grid, const QString& fieldName)
{
    const int col = columnIndex(grid, fieldName);
    if (col < 0) {
        return false;
    }
    if (!grid->hasFocus() && focused() != grid && !focus(grid)) {
        return false;
    }
    // Asks the grid to move only when it stands on another column, so an open editor on the right
    // one is not disturbed.
    if (grid->SelectedIndex() != col && !grid->SetSelectedIndex(col)) {
        return false;
    }
    processEvents();
    return grid->SelectedIndex() == col;
}

// Each click makes its row the dataset's current record, and the value is then read from the
// dataset, which is why a field without a column can be searched too. After a search without a
// match the selection stays on the last row clicked.
bool ScreenDriver::selectRowWhere(classlib::TDBGrid* grid, const QString& fieldName, const QVariant& value)
{
    classlib::TClientDataSet* data = grid ? grid->DataSet() : nullptr;
    if (!data) {
        return false;
    }
    // The field's own cell, or the first column's when the grid does not show the field.
    QString clicked = fieldName;
    if (columnIndex(grid, fieldName) < 0) {
        if (grid->ColumnCount() == 0) {
            return false;
        }
        clicked = grid->Column(0)->FieldName();
    }
    for (int row = 0; row < rowCount(grid); ++row) {
        if (!selectCell(grid, row, clicked)) {
            return false;
        }
        if (data->FieldByName(fieldName)->Value() == value) {
            return true;
        }
    }
    return false;
}

void ScreenDriver::typeIntoCell(classlib::TDBGrid* grid, const QString& fieldName, const QString& text)
{
    if (!selectColumn(grid, fieldName)) {
        ADD_FAILURE() << "typeIntoCell: cannot select column " << fieldName.toStdString();
        return;
    }
    // As a user types: the first key on a closed cell replaces its text, an open editor
    // takes the keys where its cursor is.
    for (const QChar c : text) {
        // Chosen anew for each character: typing "12" on a closed cell sends "1" to the grid, and
        // once that has opened an editor, "2" goes to the editor.
        QWidget* target = grid->Editor() ? grid->Editor() : static_cast<QWidget*>(grid);
        if (c.unicode() < 0x80) {
            QTest::keyClicks(target, QString(c));
        } else {
            // QTest maps ASCII only; a Latin-1 letter's key code is its capital's code point.
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
        }
        processEvents();
    }
}

bool ScreenDriver::pickFromList(classlib::TDBGrid* grid, const QString& item)
{
    if (!grid) {
        return false;
    }
    if (!grid->EditorMode()) {
        grid->SetEditorMode(true);
        processEvents();
    }
    // The editor is a combo box only for a column with a pick list; any other editor ends the
    // attempt here.
    auto* combo = qobject_cast<QComboBox*>(grid->Editor());
    if (!combo) {
        return false;
    }
    const int i = combo->findText(item);
    if (i < 0) {
        return false;
    }
    combo->setCurrentIndex(i);
    // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so slots
    // connected to it need this.
    Q_EMIT combo->activated(i);
    processEvents();
    return true;
}

void ScreenDriver::pressEllipsis(classlib::TDBGrid* grid)
{
    if (!grid) {
        ADD_FAILURE() << "pressEllipsis: no grid";
        return;
    }
    // The button is found by a name built from the grid's: for "dbgLancContas" it is
    // "dbgLancContasEllipsis".
    auto* button = grid->findChild<QToolButton*>(grid->objectName() + QStringLiteral("Ellipsis"));
    if (button && button->isVisible()) {
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        // No row to show the button on: the keyboard's way to it.
        QTest::keyClick(grid->Editor() ? grid->Editor() : static_cast<QWidget*>(grid), Qt::Key_Return,
                        Qt::ControlModifier);
    }
    processEvents();
}

QString ScreenDriver::cellText(classlib::TDBGrid* grid, int row, const QString& fieldName)
{
    const int col = columnIndex(grid, fieldName);
    if (col < 0 || row < 0 || row >= rowCount(grid)) {
        return {};
    }
    return grid->model()->index(row, col).data(Qt::DisplayRole).toString();
}

int ScreenDriver::rowCount(classlib::TDBGrid* grid)
{
    return grid && grid->model() ? grid->model()->rowCount() : 0;
}

int ScreenDriver::currentRow(classlib::TDBGrid* grid)
{
    return grid && grid->DataSet() ? grid->DataSet()->currentVisibleRow() : -1;
}

QString ScreenDriver::text(const QWidget* control)
{
    // Tried before QLineEdit so that a mask edit answers with its own Text(). A widget of no
    // listed type falls through to its window title.
    if (auto* mask = qobject_cast<const classlib::TMaskEdit*>(control)) {
        return mask->Text();
    }
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) {
        return edit->text();
    }
    if (auto* label = qobject_cast<const QLabel*>(control)) {
        return label->text();
    }
    if (auto* combo = qobject_cast<const QComboBox*>(control)) {
        return combo->currentText();
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) {
        return button->text();
    }
    return control ? control->windowTitle() : QString();
}

// Tests the condition before the clock, so one that already holds returns at once, even with a
// timeout of 0. The condition runs again on every round and should have no side effects.
bool ScreenDriver::waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(5);
    }
    return true;
}

void ScreenDriver::processEvents(int ms)
{
    QApplication::processEvents();
    if (ms > 0) {
        QTest::qWait(ms);
    }
}

} // namespace testsupport
