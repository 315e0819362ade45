#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// "Acesso ao servidor": user and password for the application server, with the server's
// reason (login required, or the last one refused) above them.
class LoginDialog : public QDialog {
    Q_OBJECT
public:
    LoginDialog(const QString& user, const QString& reason, QWidget* parent = nullptr);

    QString user() const;
    QString password() const;

    // Shows the dialog modally; true with user and password filled when confirmed.
    static bool ask(QString& user, QString& password, const QString& reason);

private:
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLabel* m_reason;
};
