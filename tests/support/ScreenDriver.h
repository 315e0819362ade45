#pragma once

#include "ScriptedDialogs.h"
#include "TForm.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace classlib {
class TDBGrid;
class TPageControl;
class TSpeedButton;
class TTabSheet;
} // namespace classlib

namespace testsupport {

// Acts as a user on a form running off screen: focus moves go through the form's focus
// rules (so OnExit vetoes apply), keys and text are real key events sent to the focused
// widget (the cell editor in a grid), buttons are clicked with the mouse.
class ScreenDriver {
public:
    // Installs ScriptedDialogs for its lifetime and restores the previous service after.
    class DialogsScope {
    public:
        DialogsScope() : m_dialogs(std::make_unique<classlib::ScriptedDialogs>()) {}
        classlib::ScriptedDialogs& operator*() const { return *m_dialogs; }
        classlib::ScriptedDialogs* operator->() const { return m_dialogs.get(); }

    private:
        std::unique_ptr<classlib::ScriptedDialogs> m_dialogs;
    };

    // Shows the form's window and makes it the active window.
    explicit ScreenDriver(classlib::TForm* form);

    classlib::TForm* form() const { return m_form; }
    // The installed ScriptedDialogs; nullptr (and a test failure) when another is in use.
    static classlib::ScriptedDialogs* dialogs();

    // Focus.
    bool focus(QWidget* control); // through SetFocusedControl; false on a veto
    QWidget* focused() const;     // the form's active control
    void pressTab();
    void pressBacktab();

    // Keys and text (to the focused widget; the cell editor when one is open).
    void typeText(QWidget* control, const QString& text); // focuses control first when needed
    void typeText(const QString& text);
    // Focuses the control, selects all its text and deletes it, as a user empties a field.
    void clearText(QWidget* control);
    void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // Buttons.
    void click(classlib::TSpeedButton* button);  // a mouse click (nothing when disabled)
    bool clickButton(const QString& objectName); // false when there is no such button
    // Clicks the radio button at that position of the group (in the order they were made);
    // false when there is none.
    bool clickRadio(QWidget* group, int index);
    // Chooses the page by clicking its tab; false when it did not become the active page.
    bool clickTab(classlib::TPageControl* pages, classlib::TTabSheet* page);

    // Grids. Rows are 0-based visible rows; columns are found by field name.
    bool selectCell(classlib::TDBGrid* grid, int row, const QString& fieldName); // with the mouse
    bool selectColumn(classlib::TDBGrid* grid, const QString& fieldName);        // on the current row
    // Clicks the field's cell (the first column's when not shown) row after row until the
    // current record's field holds the value;
    // false when no row holds it.
    bool selectRowWhere(classlib::TDBGrid* grid, const QString& fieldName, const QVariant& value);
    // Selects the column on the current row and types the text (typing opens the editor).
    void typeIntoCell(classlib::TDBGrid* grid, const QString& fieldName, const QString& text);
    // Chooses an item of the current cell's pick list; false when the item is not offered.
    bool pickFromList(classlib::TDBGrid* grid, const QString& item);
    // Clicks the ellipsis button of the current cell; Ctrl+Enter where no row shows one.
    void pressEllipsis(classlib::TDBGrid* grid);
    static QString cellText(classlib::TDBGrid* grid, int row, const QString& fieldName);
    static int rowCount(classlib::TDBGrid* grid);
    static int currentRow(classlib::TDBGrid* grid);

    // Reading controls.
    static QString text(const QWidget* control); // edits without mask blanks, labels, combos, buttons
    static bool isEnabled(const QWidget* control) { return control && control->isEnabled(); }
    static bool isVisible(const QWidget* control) { return control && control->isVisible(); }

    template <class T>
    static T* find(const QObject* root, const QString& name)
    {
        return root ? root->findChild<T*>(name) : nullptr;
    }
    template <class T>
    T* find(const QString& name) const
    {
        return find<T>(m_form.data(), name);
    }

    // Waiting.
    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
    static void processEvents(int ms = 0);

private:
    QWidget* keyTarget() const;
    void takeKeys(QWidget* control); // the control focused and holding the keyboard
    QPointer<classlib::TForm> m_form;
};

} // namespace testsupport
