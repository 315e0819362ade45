/*
 * Asks what an export, a check or a demonstration should cover, and turns the widgets into the
 * values the caller reads once the dialog is accepted. The purpose given to the constructor sets
 * the titles and decides which fields exist: the file row is built for an export alone, and the
 * periods are hidden for the demonstration. The accept override validates the input before the
 * dialog may close, so callers should read the values after an OK result.
 */
#include "EcfSelectionDialog.h"

#include "DataPacket.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "HostServer.h"
#include "HostSettings.h"

#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

// "01 - Empresa Demonstração Ltda." for each company the server lets the user read; none when
// the server cannot be reached (the code is then typed, and the server says why on export).
void fillCompanies(QComboBox* box)
{
    // A classlib::Exception here leaves the box without the remaining companies and shows no
    // message, and the dialog can still be used with a typed code.
    try {
        const auto companies = HostServer::call(QStringLiteral("getEmpresas"), {QString(), QStringLiteral("T")})
                                   .value<classlib::TDataPacket>();
        for (const classlib::TRow& row : companies.rows()) {
            // The code is trimmed before it is stored as item data, since both findData below and
            // company() depend on that stored value.
            const QString code = row.value(0).toString().trimmed();
            box->addItem(QStringLiteral("%1 - %2").arg(code, row.value(1).toString().trimmed()), code);
        }
    } catch (const classlib::Exception&) {
    }
    // The user's own company is preselected when it is in the list. Otherwise, as with an empty
    // list, its code is put in the edit field as if typed.
    const int own = box->findData(HostSettings::EmprProc());
    if (own >= 0) {
        box->setCurrentIndex(own);
    } else {
        box->setEditText(HostSettings::EmprProc());
    }
}

} // namespace

EcfSelectionDialog::EcfSelectionDialog(Purpose purpose, QWidget* parent) : QDialog(parent), m_purpose(purpose)
{
    switch (purpose) {
    case Purpose::Export:
        setObjectName(QStringLiteral("frmEcfExportar"));
        setWindowTitle(QStringLiteral("Exportar Bloco M (ECF)"));
        break;
    case Purpose::Check:
        setObjectName(QStringLiteral("frmEcfVerificar"));
        setWindowTitle(QStringLiteral("Verificar Consistência (ECF)"));
        break;
    case Purpose::Demonstration:
        setObjectName(QStringLiteral("frmDemonstracaoSelecao"));
        setWindowTitle(QStringLiteral("Demonstração do Lucro Real"));
        break;
    }
    auto* form = new QFormLayout(this);
    m_company = new QComboBox(this);
    m_company->setObjectName(QStringLiteral("cboEmpresa"));
    // Must come before fillCompanies: setEditText has no effect on a box that is not editable, and
    // the fallback to the user's own code would be lost.
    m_company->setEditable(true);
    m_company->setMinimumWidth(320);
    fillCompanies(m_company);
    form->addRow(QStringLiteral("Empresa"), m_company);
    m_year = new QSpinBox(this);
    m_year->setObjectName(QStringLiteral("spnAno"));
    // The range is set before the value because a spin box starts with a maximum of 99, which
    // would clamp the current year.
    m_year->setRange(2000, 2099);
    m_year->setValue(QDate::currentDate().year());
    form->addRow(QStringLiteral("Ano-calendário"), m_year);
    m_periods = new QComboBox(this);
    m_periods->setObjectName(QStringLiteral("cboPeriodos"));
    m_periods->addItem(QStringLiteral("Anual (A00)"));
    m_periods->addItem(QStringLiteral("Trimestral (T01 a T04)"));
    // The box is still created, so periods() stays callable and returns Annual from its first
    // entry.
    if (purpose == Purpose::Demonstration) {
        m_periods->hide(); // the demonstration shows the year and each quarter
    } else {
        form->addRow(QStringLiteral("Períodos"), m_periods);
    }
    m_tax = new QComboBox(this);
    m_tax->setObjectName(QStringLiteral("cboTributo"));
    m_tax->addItems({QStringLiteral("IRPJ e CSLL"), QStringLiteral("IRPJ"), QStringLiteral("CSLL")});
    form->addRow(QStringLiteral("Tributo"), m_tax);
    // For the other purposes m_file and m_browse stay null, and code that uses them has to check
    // the purpose or the pointer first.
    if (purpose == Purpose::Export) {
        auto* fileRow = new QHBoxLayout;
        m_file = new QLineEdit(this);
        m_file->setObjectName(QStringLiteral("edtArquivo"));
        m_browse = new QPushButton(QStringLiteral("..."), this);
        m_browse->setObjectName(QStringLiteral("btnArquivo"));
        m_browse->setAutoDefault(false);
        m_browse->setFixedWidth(m_browse->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
        fileRow->addWidget(m_file, 1);
        fileRow->addWidget(m_browse);
        form->addRow(QStringLiteral("Arquivo"), fileRow);
        connect(m_browse, &QPushButton::clicked, this, &EcfSelectionDialog::browse);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    buttons->button(QDialogButtonBox::Ok)
        ->setText(purpose == Purpose::Export  ? QStringLiteral("Exportar")
                  : purpose == Purpose::Check ? QStringLiteral("Verificar")
                                              : QStringLiteral("Mostrar"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancelar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    form->addRow(buttons);
    // This leads to the override below, so pressing OK closes the dialog only if the checks there
    // pass.
    connect(buttons, &QDialogButtonBox::accepted, this, &EcfSelectionDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &EcfSelectionDialog::reject);
}

// Looks the current text up rather than using currentIndex, because the text can be edited without
// the index following it. Text that matches no entry is cut at its first space, so a typed "01 -
// Emp" gives "01".
QString EcfSelectionDialog::company() const
{
    // A pick from the list carries the code; a typed text is the code itself.
    const int index = m_company->findText(m_company->currentText());
    const QString code = index >= 0 ? m_company->itemData(index).toString() : m_company->currentText();
    return code.section(QLatin1Char(' '), 0, 0).trimmed();
}

ecf::RegisterSelection EcfSelectionDialog::selection() const
{
    ecf::RegisterSelection s;
    s.company = company();
    s.year = m_year->value();
    // Index 0 means both taxes, 1 IRPJ alone and 2 CSLL alone. Testing for the opposite entry
    // makes index 0 set both flags, and at least one flag is set for each entry.
    s.irpj = m_tax->currentIndex() != 2;
    s.csll = m_tax->currentIndex() != 1;
    return s;
}

ecf::PeriodKind EcfSelectionDialog::periods() const
{
    return m_periods->currentIndex() == 1 ? ecf::PeriodKind::Quarterly : ecf::PeriodKind::Annual;
}

QString EcfSelectionDialog::filePath() const
{
    return m_file ? m_file->text().trimmed() : QString();
}

// Starts from the path already entered, or else from a name in the home folder such as
// BlocoM_01_2024.txt for company 01 and year 2024. Cancelling the file dialog keeps the field as
// it was.
void EcfSelectionDialog::browse()
{
    const QString suggested =
        filePath().isEmpty()
            ? QDir::home().filePath(QStringLiteral("BlocoM_%1_%2.txt").arg(company()).arg(m_year->value()))
            : filePath();
    const QString path = classlib::dialogs().SaveFile(QStringLiteral("Arquivo do bloco M"),
                                                      QStringLiteral("Texto (*.txt);;Todos (*)"), suggested);
    if (!path.isEmpty()) {
        m_file->setText(path);
    }
}

// Runs the checks in order and stops at the first that fails, keeping the dialog open with the
// focus on the field concerned. The purpose is tested before the file, which also keeps m_file
// from being used when it is null.
void EcfSelectionDialog::accept()
{
    if (company().isEmpty()) {
        classlib::dialogs().ShowError(QStringLiteral("Empresa deve ser informada."));
        m_company->setFocus();
        return;
    }
    if (m_purpose == Purpose::Export && filePath().isEmpty()) {
        classlib::dialogs().ShowError(QStringLiteral("O arquivo do bloco M deve ser informado."));
        m_file->setFocus();
        return;
    }
    // An existing file needs an explicit yes. Any other answer returns to the dialog, where
    // another path can be entered.
    if (m_purpose == Purpose::Export && QFileInfo::exists(filePath())
        && classlib::dialogs().MessageDlg(
               QStringLiteral("O arquivo %1 já existe. Deseja substituí-lo?").arg(filePath()),
               classlib::TMsgDlgType::mtConfirmation, classlib::mbYes | classlib::mbNo)
               != classlib::mrYes) {
        m_file->setFocus();
        return;
    }
    QDialog::accept();
}
