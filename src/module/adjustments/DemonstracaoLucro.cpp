/*
 * Shows the profit demonstration as a grid with one column per period, and lets the user type a
 * net profit, open the entries behind a sum or record a loss. Recarrega asks the callbacks for the
 * periods and builds m_table, and fill draws the grid, loss text and button from it. Typing a
 * profit or recording a loss goes out through a callback and then through Recarrega, so the screen
 * shows recomputed figures. Opening a sum stores the chosen period and line and accepts the
 * dialog. Grid columns map to m_table.periods by subtracting kFirstPeriodColumn.
 */
#include "DemonstracaoLucro.h"

#include "Dialogs.h"
#include "Guard.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Columns 0 and 1 hold the line's code and text, so grid column 4 shows period 2.
constexpr int kFirstPeriodColumn = 2;

// Enter on a cell opens it, as a double click does (an editable cell's editor takes Enter first).
class OpenOnEnter : public QObject {
public:
    // The grid becomes the filter's parent: it deletes the filter with itself, and eventFilter
    // gets it back through parent().
    OpenOnEnter(QTableWidget* grid, std::function<void(int, int)> open) : QObject(grid), m_open(std::move(open)) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        auto* grid = static_cast<QTableWidget*>(parent());
        if (watched == grid && e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            // An editable cell is left out so that Enter stays with the grid there. currentItem()
            // is null when no cell is current, hence the test before its flags are read.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && grid->currentItem()
                && !(grid->currentItem()->flags() & Qt::ItemIsEditable)) {
                m_open(grid->currentRow(), grid->currentColumn());
                return true;
            }
        }
        return false;
    }

private:
    std::function<void(int, int)> m_open;
};

} // namespace

TfrmDemonstracaoLucro::TfrmDemonstracaoLucro(const QString& heading, Callbacks callbacks, QWidget* parent)
    : QDialog(parent), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("frmDemonstracaoLucro"));
    setWindowTitle(QStringLiteral("Demonstração do Lucro Real"));
    auto* layout = new QVBoxLayout(this);
    lblCabecalho = new QLabel(heading, this);
    lblCabecalho->setObjectName(QStringLiteral("lblCabecalho"));
    QFont bold = lblCabecalho->font();
    bold.setBold(true);
    lblCabecalho->setFont(bold);
    layout->addWidget(lblCabecalho);

    grdDemonstracao = new QTableWidget(this);
    grdDemonstracao->setObjectName(QStringLiteral("grdDemonstracao"));
    grdDemonstracao->verticalHeader()->setVisible(false);
    grdDemonstracao->setSelectionMode(QAbstractItemView::SingleSelection);
    // These triggers work just on cells that fill marks editable; on the others a double click is
    // left to open.
    grdDemonstracao->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                     | QAbstractItemView::AnyKeyPressed);
    layout->addWidget(grdDemonstracao, 1);
    auto* hint = new QLabel(QStringLiteral("Duplo clique (ou Enter) numa soma de lançamentos abre a lista filtrada; "
                                           "o lucro líquido sem ECD é digitado na própria célula."),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    lblPrejuizo = new QLabel(this);
    lblPrejuizo->setObjectName(QStringLiteral("lblPrejuizo"));
    lblPrejuizo->setWordWrap(true);
    layout->addWidget(lblPrejuizo);

    auto* buttons = new QHBoxLayout;
    btnRegistraPrejuizo = new QPushButton(QStringLiteral("Registrar prejuízo na Parte B"), this);
    btnRegistraPrejuizo->setObjectName(QStringLiteral("btnRegistraPrejuizo"));
    btnFechar = new QPushButton(QStringLiteral("Fechar"), this);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter pressed in the
    // grid could then press one of them.
    btnFechar->setAutoDefault(false);
    btnRegistraPrejuizo->setAutoDefault(false);
    buttons->addWidget(btnRegistraPrejuizo);
    buttons->addStretch(1);
    buttons->addWidget(btnFechar);
    layout->addLayout(buttons);

    connect(btnFechar, &QPushButton::clicked, this, &QDialog::reject);
    // The callbacks may raise, and Qt does not support exceptions passing through its signal
    // dispatch, so the handlers that do work run inside guard.
    connect(btnRegistraPrejuizo, &QPushButton::clicked, this,
            [this] { classlib::guard([this] { registraPrejuizo(); }); });
    connect(grdDemonstracao, &QTableWidget::cellDoubleClicked, this,
            [this](int r, int c) { classlib::guard([&] { open(r, c); }); });
    connect(grdDemonstracao, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { classlib::guard([&] { cellChanged(item); }); });
    grdDemonstracao->installEventFilter(
        new OpenOnEnter(grdDemonstracao, [this](int r, int c) { classlib::guard([&] { open(r, c); }); }));
    resize(1180, 700);
    // Comes last because fill writes to the grid, the loss label and the button, which must all
    // exist by then.
    Recarrega();
}

// Asks for every period again, in the order of demonstrationPeriods(), which is also the order of
// the columns. Replacing m_table ends the life of pointers and references into the old one.
void TfrmDemonstracaoLucro::Recarrega()
{
    QVector<lucro::Demonstration> periods;
    for (const QString& p : lucro::demonstrationPeriods()) {
        periods.append(m_callbacks.demonstration(p));
    }
    m_table = lucro::DemonstrationTable::build(std::move(periods));
    fill();
}

void TfrmDemonstracaoLucro::fill()
{
    // Setting items emits itemChanged; without this flag cellChanged would take the drawn figures
    // for typed profits and send them to setProfit.
    m_filling = true;
    grdDemonstracao->clear();
    // The column count is set before the labels, because labels are applied only to columns that
    // exist.
    grdDemonstracao->setColumnCount(int(m_table.headings.size()));
    grdDemonstracao->setHorizontalHeaderLabels(m_table.headings);
    grdDemonstracao->setRowCount(int(m_table.rows.size()));
    for (int r = 0; r < m_table.rows.size(); ++r) {
        const lucro::DemonstrationRow& row = m_table.rows.at(r);
        // Code and text come first, then the period values, so a cell's index in this list is its
        // grid column.
        QStringList cells{row.code, row.text};
        cells << row.values;
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            // Negative for the code and text columns; it must be tested before it is used as an
            // index into periods.
            const int period = c - kFirstPeriodColumn;
            // Line 2 is typed where the ECD does not give it.
            if (period >= 0 && row.code == QLatin1String("2") && m_callbacks.setProfit
                && m_table.periods.at(period).profitSource != lucro::ProfitSource::Ecd) {
                flags |= Qt::ItemIsEditable;
                item->setToolTip(QStringLiteral("Digite o lucro líquido do período e tecle Enter"));
            }
            item->setFlags(flags);
            if (c >= kFirstPeriodColumn) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            if (row.bold) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            // A negative row.line marks a row with no line in the periods, which must not be
            // looked up. An error takes precedence over the formula, and either one replaces the
            // typing hint set above.
            if (row.line >= 0 && period >= 0) {
                const lucro::DemoLine& l = m_table.periods.at(period).lines.at(row.line);
                if (!l.error.isEmpty()) {
                    item->setToolTip(l.error);
                    item->setForeground(Qt::red);
                } else if (!l.formula.isEmpty()) {
                    item->setToolTip(QStringLiteral("Fórmula da tabela: %1").arg(l.formula));
                }
            }
            grdDemonstracao->setItem(r, c, item);
        }
    }
    grdDemonstracao->resizeColumnsToContents();
    // The long descriptions are cut, whole in their tooltip: the five periods stay in view.
    if (grdDemonstracao->columnWidth(1) > 340) {
        grdDemonstracao->setColumnWidth(1, 340);
        // A tooltip already set is kept.
        for (int r = 0; r < grdDemonstracao->rowCount(); ++r) {
            if (QTableWidgetItem* item = grdDemonstracao->item(r, 1); item && item->toolTip().isEmpty()) {
                item->setToolTip(item->text());
            }
        }
    }
    QStringList losses;
    for (const lucro::Demonstration& d : m_table.periods) {
        // A loss is listed even when it is fully recorded, since the text shows both amounts. The
        // tax code "C" selects the wording for a negative base; other codes get the tax loss
        // wording.
        if (d.loss() > 0) {
            const bool csll = d.tax == QLatin1String("C");
            losses << QStringLiteral("%1: %2 de %3 (registrado na Parte B: %4)")
                          .arg(lucro::DemonstrationTable::periodHeading(d.period.id),
                               csll ? QStringLiteral("base de cálculo negativa") : QStringLiteral("prejuízo fiscal"),
                               lucro::DemonstrationTable::amountText(d.loss()),
                               lucro::DemonstrationTable::amountText(d.lossRecorded));
        }
    }
    lblPrejuizo->setText(losses.isEmpty()
                             ? QString()
                             : QStringLiteral("Resultado negativo no período. ") + losses.join(QStringLiteral("; ")));
    bool partB = false;
    for (const lucro::Demonstration& d : m_table.periods) {
        // The button depends on what is still unrecorded: with a loss of 1000, 400 recorded shows
        // it, while 1000 recorded hides it although the loss stays in the text.
        partB = partB || (d.partBRegister && d.loss() > d.lossRecorded);
    }
    btnRegistraPrejuizo->setVisible(partB && bool(m_callbacks.recordLoss));
    m_filling = false;
}

void TfrmDemonstracaoLucro::cellChanged(QTableWidgetItem* item)
{
    if (m_filling) {
        return;
    }
    const int period = item->column() - kFirstPeriodColumn;
    if (period < 0 || period >= m_table.periods.size()) {
        return;
    }
    const QString text = item->text().trimmed();
    // The Brazilian reading goes first, so "1.234" is 1234 and "1.234,56" is 1234.56. Text it
    // refuses, such as "1234.5", is tried with a decimal point. Empty text fails both and is
    // reported as invalid.
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    bool ok = false;
    double amount = br.toDouble(text, &ok);
    if (!ok) {
        amount = QLocale::c().toDouble(text, &ok);
    }
    if (!ok) {
        // Redrawing puts the old figure back before the message appears. It also deletes the item,
        // so the message uses the text copied earlier.
        fill();
        classlib::dialogs().ShowError(QStringLiteral("Valor inválido para o lucro líquido: \"%1\".").arg(text));
        return;
    }
    // The callback is not tested here, because fill makes a cell editable only when setProfit is
    // present.
    m_callbacks.setProfit(m_table.periods.at(period).period.id, amount);
    Recarrega();
}

void TfrmDemonstracaoLucro::open(int row, int column)
{
    const int period = column - kFirstPeriodColumn;
    if (row < 0 || row >= m_table.rows.size() || period < 0 || period >= m_table.periods.size()) {
        return;
    }
    const lucro::DemonstrationRow& r = m_table.rows.at(row);
    // Just lines that sum entries can be opened; they are the ones with a sumsKind. Row and column
    // were checked above, so the lookups stay in range.
    if (r.line < 0 || m_table.periods.at(period).lines.at(r.line).sumsKind.isEmpty()) {
        return;
    }
    // Both results are stored before accept() closes the dialog, for the caller to read
    // afterwards; closing it with the button leaves them unset.
    periodoEscolhido = m_table.periods.at(period).period.id;
    linhaEscolhida = m_table.periods.at(period).lines.at(r.line);
    accept();
}

void TfrmDemonstracaoLucro::registraPrejuizo()
{
    // The loss of the selected period, else the first period with one.
    const int selected = grdDemonstracao->currentColumn() - kFirstPeriodColumn;
    // Points into m_table, so it is valid only until Recarrega rebuilds the table; recordLoss has
    // to be called before that.
    const lucro::Demonstration* target = nullptr;
    if (selected >= 0 && selected < m_table.periods.size()
        && m_table.periods.at(selected).loss() > m_table.periods.at(selected).lossRecorded) {
        target = &m_table.periods.at(selected);
    }
    // The selected period keeps priority, and the test of target stops a later period from
    // replacing the first one found.
    for (const lucro::Demonstration& d : m_table.periods) {
        if (!target && d.loss() > d.lossRecorded) {
            target = &d;
        }
    }
    if (!target || !m_callbacks.recordLoss) {
        return;
    }
    m_callbacks.recordLoss(*target);
    // Reads the recorded amounts again, so the loss text and the button's visibility follow what
    // the callback did.
    Recarrega();
}
