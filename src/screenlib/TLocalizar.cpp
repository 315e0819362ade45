/*
 * Adds an incremental search bar to the base screen's list page. Typing calls Procurar with the
 * current row included, so a longer text can stay on the row it already matches; Enter and the
 * command leave it out of the first step to move on. Procurar compares normalized display texts
 * row by row and moves the data set only on a hit. Executar decides between opening the bar and
 * searching on, and Fechar gives the focus back before hiding it.
 */
#include "TLocalizar.h"

#include "ClientDataSet.h"
#include "Guard.h"
#include "TColumn.h"
#include "TDBGrid.h"
#include "TLabel.h"
#include "TMaskEdit.h"
#include "TPageControl.h"
#include "TPanel.h"
#include "TTabSheet.h"
#include "TfrmPadrao.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>

using namespace classlib;

namespace {

// Escape in the text closes the bar.
class EscapeCloses : public QObject {
public:
    // The TLocalizar is the parent, so the filter is destroyed with its owner and m_owner stays
    // valid.
    explicit EscapeCloses(TLocalizar* owner) : QObject(owner), m_owner(owner) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            guard([this] { m_owner->Fechar(); });
            // Returning true consumes the key, so the edit does not handle Escape as well.
            return true;
        }
        return false;
    }

private:
    TLocalizar* m_owner;
};

} // namespace

TLocalizar::TLocalizar(TfrmPadrao* form) : QObject(form), m_form(form)
{
    setObjectName(QStringLiteral("Localizar"));
    panLocalizar = new TPanel(form->tshFolhaDados, QStringLiteral("panLocalizar"));
    panLocalizar->Layout()->setDirection(QBoxLayout::LeftToRight);
    panLocalizar->Layout()->setContentsMargins(4, 2, 4, 2);
    lblLocalizar = new TLabel(panLocalizar, QStringLiteral("lblLocalizar"));
    lblLocalizar->SetCaption(form->msgPadraoBase->Msg(QStringLiteral("Loc")));
    lblLocalizar->SetBold(true);
    edtLocalizar = new TMaskEdit(panLocalizar, QStringLiteral("edtLocalizar"));
    edtLocalizar->setMinimumWidth(260);
    lblLocalizar->SetFocusControl(edtLocalizar);
    lblNaoEncontrado = new TLabel(panLocalizar, QStringLiteral("lblNaoEncontrado"));
    lblNaoEncontrado->setStyleSheet(QStringLiteral("QLabel { color: #b00020; }"));
    panLocalizar->Layout()->addWidget(lblLocalizar);
    panLocalizar->Layout()->addWidget(edtLocalizar);
    panLocalizar->Layout()->addWidget(lblNaoEncontrado);
    panLocalizar->Layout()->addStretch(1);
    // Right under the list.
    form->tshFolhaDados->Layout()->insertWidget(1, panLocalizar);
    panLocalizar->hide();

    edtLocalizar->installEventFilter(new EscapeCloses(this));
    // textEdited fires for the user's typing but not for a setText from code, so filling the text
    // by program starts no search.
    connect(edtLocalizar, &QLineEdit::textEdited, this, [this] { guard([this] { Procurar(true); }); });
    connect(edtLocalizar, &QLineEdit::returnPressed, this, [this] { guard([this] { Procurar(false); }); });
    auto* shortcut = new QShortcut(QKeySequence::Find, form);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut goes through the action, so a screen that disables or hides Localizar turns
    // Ctrl+F off too.
    connect(shortcut, &QShortcut::activated, this, [form] {
        if (form->actLocalizar->isEnabled() && form->actLocalizar->isVisible()) {
            form->actLocalizar->trigger();
        }
    });
}

void TLocalizar::Executar()
{
    // The search is over the list: from the other page, go to it as a click on its tab does.
    TPageControl* pages = m_form->pgcPadrao;
    // The page change can be refused; the command then ends without opening the bar.
    if (pages->ActivePage() != m_form->tshFolhaDados && !pages->SelectTab(pages->indexOf(m_form->tshFolhaDados))) {
        return;
    }
    // A closed bar opens with its old text selected, ready to be typed over or searched again with
    // Enter.
    if (panLocalizar->isHidden() || edtLocalizar->text().isEmpty()) {
        panLocalizar->show();
        lblNaoEncontrado->clear();
        m_form->SetFocusedControl(edtLocalizar);
        edtLocalizar->selectAll();
        return;
    }
    Procurar(false);
}

void TLocalizar::Fechar()
{
    // The list first: hiding the focused text would hand the focus to the next control in
    // the tab order, the selection header, whose exit reloads the list.
    if (!m_form->SetFocusedControl(m_form->dbgPadrao)) {
        // When the focus cannot move to the list, the bar stays open.
        return;
    }
    panLocalizar->hide();
    lblNaoEncontrado->clear();
}

QString TLocalizar::Normaliza(const QString& text)
{
    // Decomposition splits an accented letter into its base letter and combining marks, which the
    // loop drops: "Ação" becomes "Acao" and, case folded, "acao".
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing) {
            out.append(c);
        }
    }
    return out.toCaseFolded();
}

bool TLocalizar::Procurar(bool incluiAtual)
{
    // Cleared before the early return, so a blank text leaves no old message standing.
    lblNaoEncontrado->clear();
    const QString wanted = Normaliza(edtLocalizar->text().trimmed());
    TClientDataSet* ds = m_form->dtsPadrao->DataSet();
    if (wanted.isEmpty() || !ds || !ds->Active()) {
        return false;
    }
    QList<TField*> fields;
    if (Campos.isEmpty()) {
        for (const auto& column : m_form->dbgPadrao->Columns()) {
            if (column->Visible() && column->Field()) {
                fields << column->Field();
            }
        }
    } else {
        for (const QString& name : Campos) {
            // Names the data set does not have are skipped; if no field is left, the search finds
            // nothing.
            if (TField* f = ds->FindField(name)) {
                fields << f;
            }
        }
    }
    const int rows = ds->RecordCount();
    // A negative row, when there is no current one, counts as the first.
    const int current = std::max(0, ds->currentVisibleRow());
    // With 5 rows and current row 3, a start of 0 visits 3, 4, 0, 1, 2 and a start of 1 visits 4,
    // 0, 1, 2, 3. Either way each row is tried once, and with no rows the loop, and so the
    // remainder, never runs.
    const int start = incluiAtual ? 0 : 1;
    for (int step = start; step < start + rows; ++step) {
        const int row = (current + step) % rows;
        bool found = false;
        ds->withVisibleRow(row, [&] {
            for (TField* f : fields) {
                if (Normaliza(f->DisplayText()).contains(wanted)) {
                    found = true;
                    // Leaves only the lambda; the flag carries the hit out to the loop.
                    return;
                }
            }
        });
        if (found) {
            // A hit on the row already current moves nothing. SetRecNo counts from 1, the visible
            // rows from 0.
            if (row != ds->currentVisibleRow()) {
                ds->SetRecNo(row + 1);
            }
            return true;
        }
    }
    lblNaoEncontrado->SetCaption(m_form->msgPadraoBase->Msg(QStringLiteral("LocN")));
    QApplication::beep();
    return false;
}
