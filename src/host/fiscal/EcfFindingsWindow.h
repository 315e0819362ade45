#pragma once

#include "Finding.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

// The findings of a check in a table (severity, rule, record, period, tax, code, date,
// message, figures), sortable by any column; they can be copied or saved as CSV. Double-
// clicking a finding asks to open the adjustments screen on its adjustment. Shown alone after a
// check, or before an export with a button that writes the file.
class EcfFindingsWindow : public QDialog {
    Q_OBJECT
public:
    EcfFindingsWindow(const ecf::Findings& findings, const QString& context, QWidget* parent = nullptr);

    // Before an export: adds the button that accepts the dialog ("Gravar arquivo", or "Gravar
    // mesmo assim" when there are errors).
    void offerExport();

    QTableView* table() const { return m_table; }
    const ecf::Finding* findingAt(int row) const; // the row as shown (after sorting)

Q_SIGNALS:
    void openRequested(const ecf::Finding& finding);

private:
    void copy();
    void saveCsv();
    ecf::Findings selectedOrAll() const;

    ecf::Findings m_findings;
    QStandardItemModel* m_model;
    QTableView* m_table;
    QLabel* m_summary;
    QPushButton* m_export = nullptr;
    QPushButton* m_close;
};
