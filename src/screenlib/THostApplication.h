#pragma once

#include <QCursor>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <exception>
#include <utility>

class QMdiSubWindow;
class QWidget;

// The host application object: knows the main window, shows screens as its children and
// creates forms the class library's way (constructor, then FormCreate).
class THostApplication {
public:
    QMainWindow* MainForm() const { return m_mainForm.data(); }
    void SetMainForm(QMainWindow* w) { m_mainForm = w; }

    // Shows the form as a maximized child window of the main form's QMdiArea (bringing an
    // existing one forward); without a main form (tests), as a top-level window.
    void ShowChild(QWidget* form);
    // The MDI child window holding the form, or nullptr.
    QMdiSubWindow* SubWindowOf(QWidget* form) const;

    // Constructs the form, then calls its FormCreate(form). When FormCreate throws, the form
    // is deleted and the exception passes on to the caller.
    template <class T, class... Args>
    T* CreateForm(Args&&... args)
    {
        T* form = new T(std::forward<Args>(args)...);
        try {
            form->FormCreate(form);
        } catch (...) {
            delete form;
            throw;
        }
        return form;
    }

    // Hourglass: sets an override cursor; RestoreCursor removes the ones set here.
    void SetCursor(Qt::CursorShape shape);
    void RestoreCursor();
    int CursorDepth() const { return m_cursorDepth; }

private:
    QPointer<QMainWindow> m_mainForm;
    int m_cursorDepth = 0;
};

THostApplication& Application();
