#pragma once

#include "Periods.h"
#include "RegisterReader.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// What to export or check: company, calendar year, periods, taxes and (for the export) the file.
// The companies come from the host's shared connection; the default one is the user's.
class EcfSelectionDialog : public QDialog {
    Q_OBJECT
public:
    enum class Purpose { Export, Check, Demonstration };
    explicit EcfSelectionDialog(Purpose purpose, QWidget* parent = nullptr);

    ecf::RegisterSelection selection() const; // read by the server: no database
    ecf::PeriodKind periods() const;
    QString filePath() const;
    QString company() const;

    void accept() override; // refuses (with a message) an empty company or file

private:
    void browse();

    Purpose m_purpose;
    QComboBox* m_company;
    QSpinBox* m_year;
    QComboBox* m_periods;
    QComboBox* m_tax;
    QLineEdit* m_file = nullptr;
    QPushButton* m_browse = nullptr;
};
