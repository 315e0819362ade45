#pragma once

#include "TWinControl.h"

#include <QTabWidget>

namespace classlib {

class TTabSheet;

// Pages with tabs. A container for the focus rules and never a Tab stop. Changing the
// page from the program (SetActivePage) does not fire OnChange and moves a focus that was
// on the old page to the new page itself; a tab the user chooses
// fires OnChanging first (AllowChange false keeps the page) and OnChange after.
class TPageControl : public QTabWidget, public TWinControl {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent = nullptr, const QString& name = {});
    bool IsContainer() const override { return true; }

    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const { return currentIndex(); }
    void SetActivePageIndex(int index);
    int PageCount() const { return count(); }
    TTabSheet* Pages(int index) const;

    TNotifyEvent OnChange;
    std::function<void(QObject* Sender, bool& AllowChange)> OnChanging;

    // Runs a user's choice of the tab at index (what a click on the tab does); false when
    // the tab is disabled, an exit handler vetoed or OnChanging refused.
    bool SelectTab(int index);
    // What Ctrl+Tab (forward) and Ctrl+Shift+Tab do from anywhere on the pages: the next
    // enabled page as a user's choice, the focus moving to the page itself.
    bool SelectNextPage(bool forward);

    void addSheet(TTabSheet* sheet, const QString& caption); // used by TTabSheet

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool changingAllowed();
    bool changePage(int index);
    bool m_programmatic = false;
};

} // namespace classlib
