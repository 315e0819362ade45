/*
 * Asks for a bookkeeping file and a two-character company, and lets the dialog close with
 * acceptance only when both pass its checks. The caller reads the two values after acceptance
 * through the same trimmed accessors that the checks use, so what was validated is what gets
 * imported. Messages and the file chooser go through the replaceable dialogs service.
 */
#include "EcdImportDialog.h"

#include "Dialogs.h"
#include "HostSettings.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

EcdImportDialog::EcdImportDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImportarEcd"));
    setWindowTitle(QStringLiteral("Importar Escrituração Contábil (ECD)"));
    auto* form = new QFormLayout;
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("edtArquivo"));
    m_file->setMinimumWidth(360);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setObjectName(QStringLiteral("btnArquivo"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file);
    fileRow->addWidget(m_browse);
    form->addRow(QStringLiteral("Arquivo da ECD:"), fileRow);
    m_company = new QLineEdit(HostSettings::EmprProc(), this);
    m_company->setObjectName(QStringLiteral("edtEmpresa"));
    m_company->setMaxLength(2);
    form->addRow(QStringLiteral("Empresa:"), m_company);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Importar"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancelar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    // The OK button only requests acceptance; the override below decides whether the dialog
    // closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &EcdImportDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &EcdImportDialog::reject);
    connect(m_browse, &QPushButton::clicked, this, &EcdImportDialog::browse);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QString EcdImportDialog::filePath() const
{
    return m_file->text().trimmed();
}

QString EcdImportDialog::company() const
{
    return m_company->text().trimmed();
}

void EcdImportDialog::browse()
{
    const QString path = classlib::dialogs().OpenFile(QStringLiteral("Arquivo da ECD"),
                                                      QStringLiteral("Escrituração Contábil (*.txt);;Todos (*)"));
    // A cancelled chooser returns an empty path, and what was typed before is kept.
    if (!path.isEmpty()) {
        m_file->setText(path);
    }
}

void EcdImportDialog::accept()
{
    // isFile() also turns away folders and paths that do not exist. The dialog stays open with the
    // focus on the field to correct.
    if (filePath().isEmpty() || !QFileInfo(filePath()).isFile()) {
        classlib::dialogs().ShowError(QStringLiteral("Informe o arquivo da ECD a importar."));
        m_file->setFocus();
        return;
    }
    // The length limit of the field only caps the input. The trimmed size is what counts, so a
    // space followed by 1 has size 1 and is refused.
    if (company().size() != 2) {
        classlib::dialogs().ShowError(QStringLiteral("Informe a empresa (dois caracteres)."));
        m_company->setFocus();
        return;
    }
    // Only the base class closes the dialog with the accepted result; the early returns above
    // leave it open.
    QDialog::accept();
}
