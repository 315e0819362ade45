#pragma once

#include "TWinControl.h"

#include <QComboBox>

namespace classlib {

// Drop-down list by default. OnChange fires when the user picks another item, not when the
// program sets ItemIndex or Text.
class TComboBox : public QComboBox, public TWinControl {
    Q_OBJECT
public:
    enum TComboBoxStyle { csDropDown, csDropDownList };
    explicit TComboBox(QWidget* parent = nullptr, const QString& name = {});

    QStringList Items() const;
    void SetItems(const QStringList& items);
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index);
    QString Text() const { return currentText(); }
    void SetText(const QString& text); // selects the matching item (drop-down list) or sets it
    void SetStyle(TComboBoxStyle style);

    TNotifyEvent OnChange;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyDown;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_programmatic = false;
};

} // namespace classlib
