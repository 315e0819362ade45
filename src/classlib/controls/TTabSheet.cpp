/*
 * A page that joins its page control when constructed and carries its caption, visibility and
 * enabled state over to its tab. The tab is looked up through PageIndex at each use, because the
 * index shifts as pages come and go; an index of -1 means there is no tab to act on.
 */
#include "TTabSheet.h"

#include "TPageControl.h"

#include <QBoxLayout>
#include <QEvent>
#include <QTabBar>

namespace classlib {

TTabSheet::TTabSheet(TPageControl* pageControl, const QString& name, const QString& caption)
    : QWidget(nullptr), TWinControl(this), m_pageControl(pageControl), m_caption(caption)
{
    setObjectName(name);
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(2, 2, 2, 2);
    if (m_pageControl) {
        // The page starts without a parent and gets one by being added. addSheet also keeps
        // OnChange quiet when the first page becomes current.
        m_pageControl->addSheet(this, caption);
    }
}

int TTabSheet::PageIndex() const
{
    return m_pageControl ? m_pageControl->indexOf(const_cast<TTabSheet*>(this)) : -1;
}

QString TTabSheet::Caption() const
{
    return m_caption;
}

void TTabSheet::SetCaption(const QString& caption)
{
    // Kept here as well, so Caption can answer when the page has no tab.
    m_caption = caption;
    if (m_pageControl && PageIndex() >= 0) {
        m_pageControl->setTabText(PageIndex(), caption);
    }
}

bool TTabSheet::TabVisible() const
{
    return m_pageControl && PageIndex() >= 0 && m_pageControl->isTabVisible(PageIndex());
}

void TTabSheet::SetTabVisible(bool on)
{
    if (m_pageControl && PageIndex() >= 0) {
        m_pageControl->setTabVisible(PageIndex(), on);
    }
}

void TTabSheet::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && m_pageControl && PageIndex() >= 0) {
        // Only the page's own state decides its tab, not a disabled page control.
        m_pageControl->tabBar()->setTabEnabled(PageIndex(), !testAttribute(Qt::WA_Disabled));
    }
}

} // namespace classlib
