/*
 * Builds a small login form in code and hands back what was typed. ask() wraps the whole exchange:
 * it creates the dialog on the stack over the active window, runs it in a nested event loop and
 * copies the fields out only after the user confirms. The widgets are children of the dialog and
 * are freed with it.
 */
#include "LoginDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

LoginDialog::LoginDialog(const QString& user, const QString& reason, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgLogin"));
    setWindowTitle(QStringLiteral("Acesso ao servidor"));
    auto* layout = new QVBoxLayout(this);
    m_reason = new QLabel(reason, this);
    m_reason->setObjectName(QStringLiteral("lblMotivo"));
    m_reason->setWordWrap(true);
    layout->addWidget(m_reason);
    auto* form = new QFormLayout;
    m_user = new QLineEdit(user, this);
    m_user->setObjectName(QStringLiteral("edtUsuario"));
    // The limit also cuts a longer name that was passed in to pre-fill the field.
    m_user->setMaxLength(40);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edtSenha"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("&Usuário:"), m_user);
    form->addRow(QStringLiteral("&Senha:"), m_password);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Entrar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The name is usually known: start on the password.
    (user.isEmpty() ? m_user : m_password)->setFocus();
}

QString LoginDialog::user() const
{
    return m_user->text().trimmed();
}

// Returned exactly as typed, unlike the user name, since blanks at either end may belong to a
// password.
QString LoginDialog::password() const
{
    return m_password->text();
}

bool LoginDialog::ask(QString& user, QString& password, const QString& reason)
{
    LoginDialog dialog(user, reason, QApplication::activeWindow());
    // Cancelling or closing the dialog leaves the caller's user and password untouched.
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    user = dialog.user();
    password = dialog.password();
    return true;
}
