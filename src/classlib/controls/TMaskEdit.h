#pragma once

#include "TWinControl.h"

#include <QColor>
#include <QLineEdit>

namespace classlib {

// A line edit with the class library's edit masks: "mask;saveLiterals;blank", e.g.
// "99;0; " (two optional digits, Text() without literals) or "!99/99/9999;1;_".
class TMaskEdit : public QLineEdit, public TWinControl {
    Q_OBJECT
public:
    explicit TMaskEdit(QWidget* parent = nullptr, const QString& name = {});

    QString EditMask() const { return m_editMask; }
    void SetEditMask(const QString& mask);
    // The mask converted to Qt's inputMask form ("" for no mask); the save-literals flag.
    static QString toQtInputMask(const QString& editMask, bool* saveLiterals = nullptr);

    // With a mask whose save-literals flag is 0 the literals are left out; blanks are
    // never part of the text (trailing and leading ones trimmed).
    QString Text() const;
    // The same reading for any line edit carrying a Qt input mask.
    static QString maskedText(const QLineEdit* edit, bool saveLiterals);
    void SetText(const QString& text);

    int MaxLength() const { return maxLength(); }
    void SetMaxLength(int n) { setMaxLength(n > 0 ? n : 32767); }
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool on) { setReadOnly(on); }
    void SetColor(const QColor& background);
    static QColor clInfoBk(); // the info (tool tip) background
    static QColor clWindow();
    void SetBorder(bool on) { setFrame(on); }

    TNotifyEvent OnChange; // every text change, the program's included
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyDown;
    TNotifyEvent OnClick;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // Runs before a key that edits the text reaches the line edit; false discards it.
    virtual bool beforeEditKey(QKeyEvent* event) { return true; }

private:
    QString m_editMask;
    bool m_saveLiterals = true;
};

} // namespace classlib
