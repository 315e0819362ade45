#pragma once

#include "TWinControl.h"

#include <QWidget>

#include <QBoxLayout>

namespace classlib {

class TPageControl;

// A page of a TPageControl (created with the page control as parent, it adds itself).
// A disabled page's tab cannot be chosen (setEnabled / SetEnabled keep both in step).
class TTabSheet : public QWidget, public TWinControl {
    Q_OBJECT
public:
    TTabSheet(TPageControl* pageControl, const QString& name = {}, const QString& caption = {});
    bool IsContainer() const override { return true; }

    QString Caption() const;
    void SetCaption(const QString& caption);
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool on) { setEnabled(on); }
    bool TabVisible() const;
    void SetTabVisible(bool on);
    TPageControl* PageControl() const { return m_pageControl; }
    int PageIndex() const;
    QBoxLayout* Layout() const { return m_body; }

protected:
    void changeEvent(QEvent* event) override;

private:
    TPageControl* m_pageControl;
    QString m_caption;
    QBoxLayout* m_body;
};

} // namespace classlib
