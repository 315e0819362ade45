/*
 * Shows a check's findings in a sortable table and lets the user copy them, save them as CSV, open
 * one or go on with an export. The window keeps its own copy of the findings, and the first cell
 * of each table row carries the finding's position in that copy. Whatever order the table is
 * sorted into, findingAt uses that position to get from a shown row back to its finding, and
 * copying, saving and double-clicking all go through it. The dialog's result tells the caller
 * whether the export was accepted.
 */
#include "EcfFindingsWindow.h"

#include "Dialogs.h"
#include "FindingsFormat.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Sorting reads this role instead of the display text, so a column can be ordered by something
// other than what it shows.
constexpr int kSortRole = Qt::UserRole;
// Position of the row's finding in m_findings, stored on column 0 alone. It moves with the item
// when the table is sorted.
constexpr int kIndexRole = Qt::UserRole + 1;

} // namespace

EcfFindingsWindow::EcfFindingsWindow(const ecf::Findings& findings, const QString& context, QWidget* parent)
    : QDialog(parent), m_findings(findings)
{
    setObjectName(QStringLiteral("frmEcfInconsistencias"));
    setWindowTitle(QStringLiteral("Inconsistências do Bloco M (ECF) - %1").arg(context));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1280, 600);
    auto* layout = new QVBoxLayout(this);
    m_summary = new QLabel(ecf::findingsFormat::summary(findings), this);
    m_summary->setObjectName(QStringLiteral("lblResumo"));
    QFont bold = m_summary->font();
    bold.setBold(true);
    m_summary->setFont(bold);
    layout->addWidget(m_summary);

    m_model = new QStandardItemModel(0, int(ecf::findingsFormat::columns().size()), this);
    m_model->setHorizontalHeaderLabels(ecf::findingsFormat::columns());
    m_model->setSortRole(kSortRole);
    // The fixed column numbers below (0, 6, 7 and 8) rely on the order and number of cells that
    // findingsFormat returns. A change to its columns has to be carried through here, including
    // the widths set further down.
    for (int i = 0; i < findings.size(); ++i) {
        const ecf::Finding& f = findings.at(i);
        const QStringList cells = ecf::findingsFormat::cells(f);
        QList<QStandardItem*> row;
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QStandardItem(cells.at(c));
            item->setEditable(false);
            // The cell's own text is the default sort key. Columns 0 and 6 replace it below with
            // the severity's rank and the real date.
            item->setData(cells.at(c), kSortRole);
            row << item;
        }
        // Errors before warnings; dates by date, not by their text.
        row[0]->setData(f.severity == ecf::Severity::Error ? QStringLiteral("0") : QStringLiteral("1"), kSortRole);
        row[0]->setForeground(f.severity == ecf::Severity::Error ? QColor(0xb0, 0x10, 0x10) : QColor(0x9a, 0x60, 0x00));
        row[0]->setData(i, kIndexRole);
        row[6]->setData(f.date, kSortRole);
        row[7]->setToolTip(f.message);
        row[8]->setToolTip(f.figures);
        m_model->appendRow(row);
    }
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("dbgInconsistencias"));
    m_table->setModel(m_model);
    // In the check's order until a column header is clicked.
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the header's current indicator, so the indicator has to be
    // cleared before this line for the check's order to survive.
    m_table->setSortingEnabled(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    // The message is what the user reads: it takes the room the other columns leave (the
    // figures, last, no longer stretch over it), and its tooltip holds what still does not fit.
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setMinimumSectionSize(60);
    m_table->horizontalHeader()->setSectionResizeMode(7, QHeaderView::Stretch);
    // Caps the figures column at 200 pixels: a content width of 350 becomes 200, while 120 stays
    // 120.
    m_table->setColumnWidth(8, qMin(m_table->columnWidth(8), 200));
    layout->addWidget(m_table, 1);
    // A finding without a positive nrSeqLalurA has no adjustment to open, so double-clicking it
    // does nothing.
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (const ecf::Finding* f = findingAt(index.row()); f && f->nrSeqLalurA > 0) {
            Q_EMIT openRequested(*f);
        }
    });

    auto* buttons = new QHBoxLayout;
    auto* hint = new QLabel(QStringLiteral("Clique duas vezes numa linha para abrir o lançamento."), this);
    buttons->addWidget(hint, 1);
    auto* copyButton = new QPushButton(QStringLiteral("Copiar"), this);
    copyButton->setObjectName(QStringLiteral("btnCopiar"));
    auto* saveButton = new QPushButton(QStringLiteral("Salvar CSV..."), this);
    saveButton->setObjectName(QStringLiteral("btnSalvarCsv"));
    m_close = new QPushButton(QStringLiteral("Fechar"), this);
    m_close->setObjectName(QStringLiteral("btnFechar"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // one of them.
    for (QPushButton* b : {copyButton, saveButton, m_close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(copyButton, &QPushButton::clicked, this, &EcfFindingsWindow::copy);
    connect(saveButton, &QPushButton::clicked, this, &EcfFindingsWindow::saveCsv);
    connect(m_close, &QPushButton::clicked, this, &EcfFindingsWindow::reject);
}

// Turns the plain list into a question before an export. The new button accepts the dialog and the
// close button, renamed, still rejects it, so the caller can tell the two apart by the modal
// result. A second call changes nothing.
void EcfFindingsWindow::offerExport()
{
    if (m_export) {
        return;
    }
    const bool errors = ecf::errorCount(m_findings) > 0;
    m_export = new QPushButton(errors ? QStringLiteral("Gravar mesmo assim") : QStringLiteral("Gravar arquivo"), this);
    m_export->setObjectName(QStringLiteral("btnGravar"));
    m_export->setAutoDefault(false);
    m_close->setText(QStringLiteral("Cancelar"));
    // The button row was the last item added to the main layout. With hint, copy, save and close
    // it counts 4, so the new button goes in at index 3, just before close.
    if (auto* row = qobject_cast<QHBoxLayout*>(layout()->itemAt(layout()->count() - 1)->layout())) {
        row->insertWidget(row->count() - 1, m_export);
    }
    connect(m_export, &QPushButton::clicked, this, &EcfFindingsWindow::accept);
}

// The table shows m_model directly, with no proxy between them, so a view row is also a model row.
// The pointer leads into m_findings and is good for as long as the window lives; a row outside the
// table gives nullptr.
const ecf::Finding* EcfFindingsWindow::findingAt(int row) const
{
    const QStandardItem* item = m_model->item(row, 0);
    if (!item) {
        return nullptr;
    }
    const int index = item->data(kIndexRole).toInt();
    return index >= 0 && index < m_findings.size() ? &m_findings.at(index) : nullptr;
}

ecf::Findings EcfFindingsWindow::selectedOrAll() const
{
    ecf::Findings out;
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        for (int r = 0; r < m_model->rowCount(); ++r) {
            out.append(*findingAt(r));
        }
        return out;
    }
    // The selection model may list rows in the order they were picked. Sorting the row numbers
    // puts the output in the order shown on screen.
    QList<int> sorted;
    for (const QModelIndex& i : rows) {
        sorted << i.row();
    }
    std::sort(sorted.begin(), sorted.end());
    for (int r : sorted) {
        out.append(*findingAt(r));
    }
    return out;
}

// The selected rows (all when none is), as tab-separated lines a spreadsheet pastes.
void EcfFindingsWindow::copy()
{
    QString text = ecf::findingsFormat::columns().join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const ecf::Finding& f : selectedOrAll()) {
        text += ecf::findingsFormat::cells(f).join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    QApplication::clipboard()->setText(text);
}

// Saves the whole table in its shown order, whatever is selected, unlike copy. An empty path means
// the file dialog was cancelled.
void EcfFindingsWindow::saveCsv()
{
    const QString path =
        classlib::dialogs().SaveFile(QStringLiteral("Salvar inconsistências"), QStringLiteral("CSV (*.csv);;Todos (*)"),
                                     QDir::home().filePath(QStringLiteral("inconsistencias-ecf.csv")));
    if (path.isEmpty()) {
        return;
    }
    ecf::Findings shown;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        shown.append(*findingAt(r));
    }
    // UTF-8 with its mark, so a spreadsheet opens the accents right.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + ecf::findingsFormat::csv(shown).toUtf8();
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves an existing file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        classlib::dialogs().ShowError(QStringLiteral("Não foi possível gravar %1: %2").arg(path, f.errorString()));
        return;
    }
    classlib::dialogs().ShowMessage(QStringLiteral("Inconsistências gravadas em %1.").arg(path));
}
