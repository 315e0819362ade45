#pragma once

#include "DemonstrationTable.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// The window "Demonstração do Lucro Real": the computed lines of the year and of each quarter,
// the 30 % limit and the tax memo, as the server computes them. The accounting profit (line 2)
// of a period without ECD is typed into its cell. A line that sums adjustments, opened with a
// double click or Enter, closes the window with that line and period chosen; a loss of a period
// can be recorded in Part B.
class TfrmDemonstracaoLucro : public QDialog {
public:
    struct Callbacks {
        std::function<lucro::Demonstration(const QString& period)> demonstration;
        std::function<void(const QString& period, double amount)> setProfit;
        // Records the loss of the period in Part B; empty when Part B is not there.
        std::function<void(const lucro::Demonstration& d)> recordLoss;
    };
    TfrmDemonstracaoLucro(const QString& heading, Callbacks callbacks, QWidget* parent = nullptr);

    // Reads the five periods again.
    void Recarrega();

    QTableWidget* grdDemonstracao = nullptr;
    QLabel* lblCabecalho = nullptr;
    QLabel* lblPrejuizo = nullptr;
    QPushButton* btnRegistraPrejuizo = nullptr;
    QPushButton* btnFechar = nullptr;

    // What the user opened (accepted); empty otherwise.
    QString periodoEscolhido;
    lucro::DemoLine linhaEscolhida;

    const lucro::DemonstrationTable& tabela() const { return m_table; }

private:
    void fill();
    void cellChanged(QTableWidgetItem* item);
    void open(int row, int column);
    void registraPrejuizo();

    Callbacks m_callbacks;
    lucro::DemonstrationTable m_table;
    bool m_filling = false;
};
