/*
 * Implements the dialogs service with Qt's modal windows. Message boxes and file choosers map
 * directly to Qt classes, and both ShowError and ShowMessage go through MessageDlg. ShowModal
 * gives forms that are not a QDialog their own event loop, which ModalEnd stops when the form
 * closes or hides. Lookup copies the data set's rows into a temporary model, lets the user filter
 * and pick one, and moves the data set to that record only after a pick.
 */
#include "QtDialogs.h"

#include "ClientDataSet.h"
#include "TForm.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace classlib {

namespace {

// Null when no window of the application is active; the dialog then opens without a parent.
QWidget* dialogParent()
{
    return QApplication::activeWindow();
}

// Closing or hiding the form ends its modal loop.
class ModalEnd : public QObject {
public:
    // The loop is borrowed and must outlive the filter's use; ShowModal keeps both on its stack.
    explicit ModalEnd(QEventLoop* loop) : m_loop(loop) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Hide || e->type() == QEvent::Close) {
            m_loop->quit();
        }
        // Only observes: returning false lets the form handle its own close or hide.
        return false;
    }

private:
    QEventLoop* m_loop;
};

} // namespace

TModalResult QtDialogs::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    QMessageBox box(dialogParent());
    box.setText(text);
    switch (type) {
    case TMsgDlgType::mtWarning:
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(QStringLiteral("Aviso"));
        break;
    case TMsgDlgType::mtError:
        box.setIcon(QMessageBox::Critical);
        box.setWindowTitle(QStringLiteral("Erro"));
        break;
    case TMsgDlgType::mtInformation:
        box.setIcon(QMessageBox::Information);
        box.setWindowTitle(QStringLiteral("Informação"));
        break;
    case TMsgDlgType::mtConfirmation:
        box.setIcon(QMessageBox::Question);
        box.setWindowTitle(QStringLiteral("Confirmação"));
        break;
    }
    QMessageBox::StandardButtons qb;
    if (buttons.testFlag(mbYes)) {
        qb |= QMessageBox::Yes;
    }
    if (buttons.testFlag(mbNo)) {
        qb |= QMessageBox::No;
    }
    if (buttons.testFlag(mbOK)) {
        qb |= QMessageBox::Ok;
    }
    if (buttons.testFlag(mbCancel)) {
        qb |= QMessageBox::Cancel;
    }
    // A box with no requested button would have nothing to press, so it falls back to OK.
    if (qb == QMessageBox::NoButton) {
        qb = QMessageBox::Ok;
    }
    box.setStandardButtons(qb);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return mrYes;
    case QMessageBox::No:
        return mrNo;
    case QMessageBox::Ok:
        return mrOk;
    // Also reached when the box is dismissed without one of the buttons above.
    default:
        return mrCancel;
    }
}

void QtDialogs::ShowError(const QString& text)
{
    MessageDlg(text, TMsgDlgType::mtError, mbOK);
}

void QtDialogs::ShowMessage(const QString& text)
{
    MessageDlg(text, TMsgDlgType::mtInformation, mbOK);
}

QString QtDialogs::OpenFile(const QString& title, const QString& filter)
{
    return QFileDialog::getOpenFileName(dialogParent(), title, QString(), filter);
}

QString QtDialogs::SaveFile(const QString& title, const QString& filter, const QString& suggested)
{
    return QFileDialog::getSaveFileName(dialogParent(), title, suggested, filter);
}

TModalResult QtDialogs::ShowModal(QWidget* form)
{
    // A QDialog runs its own loop, so only its accepted or rejected state is translated.
    if (auto* dlg = qobject_cast<QDialog*>(form)) {
        return dlg->exec() == QDialog::Accepted ? mrOk : mrCancel;
    }
    auto* tform = qobject_cast<TForm*>(form);
    if (tform) {
        // Cleared before showing, so a result left from an earlier run cannot be returned for this
        // one.
        tform->SetModalResult(mrNone);
        tform->setModal(true);
    }
    QEventLoop loop;
    ModalEnd end(&loop);
    form->installEventFilter(&end);
    // Set before show, because Qt does not apply a modality change to a window that is already
    // visible.
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
    loop.exec();
    // The form outlives this call while loop and filter do not, so the form goes back to non-modal
    // use without them.
    form->removeEventFilter(&end);
    form->setWindowModality(Qt::NonModal);
    if (!tform) {
        return mrCancel;
    }
    tform->setModal(false);
    // A form closed without setting a result counts as cancelled.
    return tform->ModalResult() == mrNone ? mrCancel : tform->ModalResult();
}

// Returns true only after the data set was moved to the picked row; an empty set, or leaving
// without a pick, returns false without moving to a picked row.
bool QtDialogs::Lookup(const TLookupRequest& request)
{
    TClientDataSet* ds = request.dataSource ? request.dataSource->DataSet() : nullptr;
    if (!ds || ds->IsEmpty()) {
        ShowMessage(request.emptyText.isEmpty() ? QStringLiteral("Nenhum registro encontrado.") : request.emptyText);
        return false;
    }
    QList<TField*> fields;
    if (request.columns.isEmpty()) {
        for (const auto& f : ds->Fields()) {
            if (f->Visible) {
                fields << f.get();
            }
        }
    } else {
        for (const QString& name : request.columns) {
            // Names the set does not know are skipped, so the list shows the remaining columns.
            if (TField* f = ds->FindField(name)) {
                fields << f;
            }
        }
    }
    // The column count is given up front because setHeaderData fails for columns that do not exist
    // yet. Model and proxy are declared before the dialog, so they are destroyed after the view
    // that uses them.
    QStandardItemModel model(0, int(fields.size()));
    for (int c = 0; c < fields.size(); ++c) {
        model.setHeaderData(c, Qt::Horizontal, fields[c]->DisplayName());
    }
    const int rows = ds->RecordCount();
    for (int r = 0; r < rows; ++r) {
        QList<QStandardItem*> items;
        ds->withVisibleRow(r, [&] {
            for (TField* f : fields) {
                auto* item = new QStandardItem(f->DisplayText());
                // Each item carries its data set row, which stays correct when filtering changes
                // the positions on screen.
                item->setData(r, Qt::UserRole);
                item->setEditable(false);
                items << item;
            }
        });
        model.appendRow(items);
    }
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    // -1 makes the filter match on any column instead of just the first.
    proxy.setFilterKeyColumn(-1);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);

    QDialog dlg(dialogParent());
    dlg.setWindowTitle(request.title);
    auto* layout = new QVBoxLayout(&dlg);
    auto* search = new QLineEdit(&dlg);
    search->setObjectName(QStringLiteral("edtPesquisa"));
    auto* view = new QTableView(&dlg);
    view->setObjectName(QStringLiteral("grdPesquisa"));
    view->setModel(&proxy);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(search);
    layout->addWidget(view);
    dlg.resize(560, 380);
    // A new filter can hide the current row, so the first match is selected again and Enter has
    // something to pick.
    auto selectFirst = [&] {
        if (proxy.rowCount() > 0) {
            view->selectRow(0);
        }
    };
    QObject::connect(search, &QLineEdit::textChanged, &dlg, [&](const QString& t) {
        proxy.setFilterFixedString(t);
        selectFirst();
    });
    QObject::connect(search, &QLineEdit::returnPressed, &dlg, [&] {
        // With no match, Enter leaves the dialog open.
        if (view->currentIndex().isValid()) {
            dlg.accept();
        }
    });
    QObject::connect(view, &QTableView::activated, &dlg, [&] { dlg.accept(); });
    selectFirst();
    search->setFocus();
    if (dlg.exec() != QDialog::Accepted || !view->currentIndex().isValid()) {
        return false;
    }
    // Goes from the filtered position to the stored row. If the filter leaves rows 2 and 5 and the
    // second is picked, the item holds 5 and SetRecNo gets 6, as record numbers start at 1.
    const int row = proxy.mapToSource(view->currentIndex()).siblingAtColumn(0).data(Qt::UserRole).toInt();
    ds->SetRecNo(row + 1);
    return true;
}

} // namespace classlib
