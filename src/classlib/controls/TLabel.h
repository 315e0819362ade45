/*
 * A text label that can name the control its caption belongs to.
 */
#pragma once

#include <QLabel>

namespace classlib {

class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent = nullptr, const QString& name = {}, const QString& caption = {});

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    bool Bold() const;
    void SetBold(bool bold);
    QWidget* FocusControl() const { return buddy(); }
    // The buddy takes the focus when the caption's & shortcut is pressed.
    void SetFocusControl(QWidget* control) { setBuddy(control); }
};

} // namespace classlib
