#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// What to import: the ECD file (typed or picked) and the company that receives its books (the
// user's own by default; a company not yet registered is created by the import).
class EcdImportDialog : public QDialog {
    Q_OBJECT
public:
    explicit EcdImportDialog(QWidget* parent = nullptr);

    QString filePath() const;
    QString company() const;

    void accept() override; // refuses (with a message) a missing file or a company not of two characters

private:
    void browse();

    QLineEdit* m_file;
    QPushButton* m_browse;
    QLineEdit* m_company;
};
