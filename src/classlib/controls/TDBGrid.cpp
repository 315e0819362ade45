#include "TDBGrid.h"

#include "Dialogs.h"
#include "Guard.h"
#include "TForm.h"
#include "DBGridModel.h"
#include "TMaskEdit.h"

#include <QAbstractTableModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

namespace classlib {


struct TDBGrid::Impl {
    TDBGrid* g;
    DBGridModel* model;
    QToolButton* ellipsis;
    QWidget* editor = nullptr;      // QLineEdit or QComboBox
    QLineEdit* line = nullptr;      // the editor's line edit
    QComboBox* combo = nullptr;
    bool editorSaveLiterals = true;
    bool editorModified = false;
    bool autoColumns = true;
    bool syncing = false;
    bool pending = false;
    bool replacingKey = false;

    explicit Impl(TDBGrid* grid) : g(grid), model(new DBGridModel(grid)), ellipsis(new QToolButton(grid->viewport())) {}

    TClientDataSet* ds() const { return g->DataSet(); }
    int cur() const
    {
        TClientDataSet* s = ds();
        return s && s->Active() ? s->currentVisibleRow() : -1;
    }
    TColumn* column() const { return g->Column(g->m_col); }
    TField* field() const
    {
        TColumn* c = column();
        return c ? c->Field() : nullptr;
    }
    bool editing() const
    {
        TClientDataSet* s = ds();
        return s && (s->State() == TDataSetState::Edit || s->State() == TDataSetState::Insert);
    }
    bool canEditColumn() const
    {
        TColumn* c = column();
        TField* f = field();
        return g->Editing() && !g->m_readOnly && c && !c->ReadOnly() && f && !f->ReadOnly;
    }
    bool editorOpen() const { return editor != nullptr; }

    QString editorText() const
    {
        if (!line) {
            return {};
        }
        return TMaskEdit::maskedText(line, editorSaveLiterals);
    }

    void commitEditor()
    {
        if (!editorOpen() || !editorModified) {
            return;
        }
        TField* f = field();
        if (!f) {
            return;
        }
        f->SetText(editorText());
        editorModified = false;
    }

    void closeEditor()
    {
        if (!editor) {
            return;
        }
        QWidget* e = editor;
        editor = nullptr;
        line = nullptr;
        combo = nullptr;
        editorModified = false;
        if (e->hasFocus() || e->isAncestorOf(QApplication::focusWidget())) {
            g->setFocus(Qt::OtherFocusReason);
        }
        e->removeEventFilter(g);
        e->hide();
        e->deleteLater();
        placeOverlays();
    }

    // Opens the cell editor on the selected cell, putting the set into Edit. May throw.
    bool openEditor(bool selectAll)
    {
        if (editorOpen()) {
            return true;
        }
        if (!canEditColumn()) {
            return false;
        }
        TClientDataSet* s = ds();
        if (!editing()) {
            s->Edit();
        }
        if (cur() < 0 || !canEditColumn()) {
            return false;
        }
        TColumn* c = column();
        TField* f = field();
        QWidget* parent = g->viewport();
        if (!c->PickList().isEmpty()) {
            combo = new QComboBox(parent);
            combo->setEditable(true);
            combo->addItems(c->PickList());
            combo->setInsertPolicy(QComboBox::NoInsert);
            line = combo->lineEdit();
            editor = combo;
            QObject::connect(combo, &QComboBox::activated, g, [this](int index) {
                guard([this, index] { pickItem(index); });
            });
        } else {
            line = new QLineEdit(parent);
            editor = line;
            if (!f->EditMask.isEmpty()) {
                line->setInputMask(TMaskEdit::toQtInputMask(f->EditMask, &editorSaveLiterals));
            } else {
                editorSaveLiterals = true;
                if (f->DataType() == TFieldType::String && f->Size() > 0) {
                    line->setMaxLength(f->Size());
                }
            }
        }
        editor->setObjectName(g->objectName() + QStringLiteral("Editor"));
        line->setFrame(false);
        line->setText(f->EditText());
        if (combo) {
            combo->setCurrentIndex(combo->findText(f->EditText()));
            combo->setEditText(f->EditText());
        }
        editorModified = false;
        QObject::connect(line, &QLineEdit::textEdited, g, [this] { editorModified = true; });
        line->installEventFilter(g);
        if (combo) {
            combo->installEventFilter(g);
        }
        placeOverlays();
        editor->show();
        editor->setFocus(Qt::OtherFocusReason);
        if (selectAll) {
            line->selectAll();
        } else {
            line->deselect();
            line->end(false);
        }
        return true;
    }

    void pickItem(int index)
    {
        if (!combo || index < 0) {
            return;
        }
        const QString text = combo->itemText(index);
        line->setText(text);
        editorModified = true;
        commitEditor();
        if (TField* f = field(); f && line) {
            line->setText(f->EditText());
        }
    }

    void placeOverlays()
    {
        const int row = cur();
        TColumn* c = column();
        QRect rect;
        if (row >= 0 && c && g->m_col < model->columnCount({})) {
            rect = g->visualRect(model->index(row, g->m_col));
        }
        const bool showButton = rect.isValid() && c && c->ButtonStyle() == TColumnButtonStyle::cbsEllipsis;
        const int bw = showButton ? std::min(rect.height() + 2, 22) : 0;
        if (showButton) {
            ellipsis->setGeometry(rect.right() - bw + 1, rect.top(), bw, rect.height());
            ellipsis->show();
            ellipsis->raise();
        } else {
            ellipsis->hide();
        }
        if (editor) {
            if (rect.isValid()) {
                editor->setGeometry(rect.adjusted(0, 0, -bw, 0));
            } else {
                editor->hide();
            }
        }
    }

    void syncCurrent()
    {
        syncing = true;
        const int row = cur();
        if (row >= 0 && g->m_col >= 0 && g->m_col < model->columnCount({})) {
            const QModelIndex idx = model->index(row, g->m_col);
            g->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
            g->scrollTo(idx);
        } else {
            g->selectionModel()->clearSelection();
        }
        syncing = false;
        placeOverlays();
    }

    void refresh()
    {
        TClientDataSet* s = ds();
        if (s && s->ControlsDisabled()) {
            pending = true;
            return;
        }
        pending = false;
        if (autoColumns) {
            rebuildAutoColumns();
        }
        model->setRows(s && s->Active() ? s->RecordCount() : 0);
        if (!editing()) {
            closeEditor();
        }
        syncCurrent();
    }

    void rebuildAutoColumns()
    {
        TClientDataSet* s = ds();
        QStringList want;
        if (s) {
            for (const auto& f : s->Fields()) {
                if (f->Visible) {
                    want << f->FieldName();
                }
            }
        }
        QStringList have;
        for (const auto& c : g->m_columns) {
            have << c->FieldName();
        }
        if (want == have) {
            return;
        }
        g->m_columns.clear();
        for (const QString& name : want) {
            g->m_columns.push_back(std::make_unique<TColumn>(g, name));
        }
        applyColumns();
    }

    void applyColumns()
    {
        model->resetAll();
        QHeaderView* h = g->horizontalHeader();
        for (int i = 0; i < g->ColumnCount(); ++i) {
            TColumn* c = g->Column(i);
            h->resizeSection(i, c->Width());
            g->setColumnHidden(i, !c->Visible());
        }
        if (g->m_col >= g->ColumnCount()) {
            g->m_col = std::max(0, g->ColumnCount() - 1);
        }
        syncCurrent();
    }

    int nextVisibleColumn(int from, int step) const
    {
        for (int c = from + step; c >= 0 && c < g->ColumnCount(); c += step) {
            if (g->Column(c)->Visible()) {
                return c;
            }
        }
        return -1;
    }

    // Moves the selection as the user does: the cell editor is written, OnColExit runs for a
    // column change and the row is posted for a row change; an exception leaves everything
    // where it was (it propagates to the caller's guard).
    void goTo(int row, int col)
    {
        TClientDataSet* s = ds();
        const int from = cur();
        const bool colChange = col != g->m_col && col >= 0 && col < g->ColumnCount();
        const bool rowChange = s && s->Active() && row >= 0 && row != from;
        if (!colChange && !rowChange) {
            return;
        }
        commitEditor();
        if (colChange && g->OnColExit) {
            g->OnColExit(g);
        }
        if (rowChange) {
            const bool untouchedInsert = s->State() == TDataSetState::Insert && !s->Modified();
            const int before = s->RecordCount();
            s->CheckBrowseMode();
            if (untouchedInsert && s->RecordCount() < before && from >= 0 && from < row) {
                --row; // the cancelled row was above the target
            }
            row = std::clamp(row, 0, std::max(0, s->RecordCount() - 1));
            if (s->RecordCount() > 0 && s->currentVisibleRow() != row) {
                s->SetRecNo(row + 1);
            }
        }
        if (colChange) {
            closeEditor();
            g->m_col = col;
            syncCurrent();
            if (g->OnColEnter) {
                g->OnColEnter(g);
            }
        } else {
            syncCurrent();
        }
    }

    int pageRows() const
    {
        const int h = g->verticalHeader()->defaultSectionSize();
        return std::max(1, g->viewport()->height() / std::max(1, h) - 1);
    }

    static bool isNavKey(QKeyEvent* e, bool comboOpen)
    {
        const bool ctrl = e->modifiers() & Qt::ControlModifier;
        switch (e->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_F2:
        case Qt::Key_Insert:
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return !comboOpen;
        case Qt::Key_Delete:
            return ctrl;
        default:
            return false;
        }
    }

    bool comboOpen() const { return combo && combo->view() && combo->view()->isVisible(); }

    void nextControl(bool forward)
    {
        if (TForm* form = g->Form()) {
            form->SelectNext(forward);
        }
    }

    // The grid's own keys (navigation and row commands). May throw.
    void navigate(QKeyEvent* e)
    {
        TClientDataSet* s = ds();
        const bool ctrl = e->modifiers() & Qt::ControlModifier;
        const int row = cur();
        switch (e->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab: {
            const bool forward = e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier);
            if (!g->m_options.testFlag(dgTabs)) {
                nextControl(forward);
                return;
            }
            const int col = nextVisibleColumn(g->m_col, forward ? 1 : -1);
            if (col < 0) {
                nextControl(forward);
            } else {
                goTo(row, col);
            }
            return;
        }
        case Qt::Key_Up:
            if (row > 0) {
                goTo(row - 1, g->m_col);
            } else if (s && s->State() == TDataSetState::Insert && !s->Modified()) {
                commitEditor();
                s->CheckBrowseMode();
            }
            return;
        case Qt::Key_Down:
            if (!s || !s->Active()) {
                return;
            }
            if (row >= 0 && row < s->RecordCount() - 1) {
                goTo(row + 1, g->m_col);
            } else if (g->Editing() && !g->m_readOnly &&
                       !(s->State() == TDataSetState::Insert && !s->Modified())) {
                commitEditor();
                s->CheckBrowseMode();
                s->Append();
            }
            return;
        case Qt::Key_PageUp:
            goTo(std::max(0, row - pageRows()), g->m_col);
            return;
        case Qt::Key_PageDown:
            if (s) {
                goTo(std::min(s->RecordCount() - 1, row + pageRows()), g->m_col);
            }
            return;
        case Qt::Key_Escape:
            closeEditor();
            if (editing()) {
                s->Cancel();
            }
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (ctrl && column() && column()->ButtonStyle() == TColumnButtonStyle::cbsEllipsis) {
                g->EditButtonClick();
            } else if (editorOpen()) {
                commitEditor();
                closeEditor();
            } else {
                openEditor(true);
            }
            return;
        case Qt::Key_F2:
            openEditor(true);
            return;
        case Qt::Key_Insert:
            if (s && s->Active() && g->Editing() && !g->m_readOnly) {
                commitEditor();
                s->CheckBrowseMode();
                s->Insert();
            }
            return;
        case Qt::Key_Delete:
            if (!s || !s->Active() || (s->IsEmpty() && !editing()) || !g->Editing() || g->m_readOnly) {
                return;
            }
            if (g->m_options.testFlag(dgConfirmDelete) &&
                dialogs().MessageDlg(QStringLiteral("Excluir registro?"), TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes) {
                return;
            }
            closeEditor();
            s->Delete();
            return;
        default:
            return;
        }
    }

    // A character typed on the grid itself (no editor open): OnKeyPress first, then editing.
    void typeChar(QKeyEvent* e)
    {
        QChar c = e->text().at(0);
        if (g->OnKeyPress) {
            g->OnKeyPress(g, c);
        }
        if (c.isNull() || !c.isPrint()) {
            return;
        }
        if (!openEditor(false)) {
            return;
        }
        if (line) {
            line->setText(QString());
            QKeyEvent typed(QEvent::KeyPress, e->key(), e->modifiers(), QString(c));
            replacingKey = true;
            QApplication::sendEvent(line, &typed);
            replacingKey = false;
            editorModified = true;
        }
    }
};

TDBGrid::TDBGrid(QWidget* parent, const QString& name)
    : QTableView(parent), TWinControl(this), d(std::make_unique<Impl>(this))
{
    setObjectName(name);
    m_options = dgEditing | dgTitles | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgConfirmDelete;
    setModel(d->model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    setFocusPolicy(Qt::StrongFocus);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setMinimumSectionSize(4);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    d->ellipsis->setObjectName(name + QStringLiteral("Ellipsis"));
    d->ellipsis->setText(QStringLiteral("..."));
    d->ellipsis->setFocusPolicy(Qt::NoFocus);
    d->ellipsis->hide();
    connect(d->ellipsis, &QToolButton::clicked, this, [this] { EditButtonClick(); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { d->placeOverlays(); });
}

TDBGrid::~TDBGrid()
{
    if (m_source) {
        m_source->removeLink(this);
    }
}

TClientDataSet* TDBGrid::DataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

void TDBGrid::SetDataSource(TDataSource* source)
{
    if (m_source == source) {
        return;
    }
    d->closeEditor();
    if (m_source) {
        m_source->removeLink(this);
    }
    m_source = source;
    if (m_source) {
        m_source->addLink(this);
    }
    d->applyColumns();
    d->refresh();
}

TColumn* TDBGrid::AddColumn(const QString& fieldName, int width)
{
    if (d->autoColumns) {
        d->autoColumns = false;
        m_columns.clear();
    }
    m_columns.push_back(std::make_unique<TColumn>(this, fieldName));
    TColumn* c = m_columns.back().get();
    if (width >= 0) {
        c->SetWidth(width); // applies the columns
    } else {
        columnsChanged();
    }
    return c;
}

TColumn* TDBGrid::Column(int index) const
{
    return index >= 0 && index < ColumnCount() ? m_columns[size_t(index)].get() : nullptr;
}

TColumn* TDBGrid::ColumnByFieldName(const QString& fieldName) const
{
    for (const auto& c : m_columns) {
        if (c->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0) {
            return c.get();
        }
    }
    return nullptr;
}

void TDBGrid::ClearColumns()
{
    d->closeEditor();
    m_columns.clear();
    d->autoColumns = true;
    d->rebuildAutoColumns();
    columnsChanged();
}

void TDBGrid::columnsChanged()
{
    d->applyColumns();
}

void TDBGrid::SetOptions(TDBGridOptions options)
{
    m_options = options;
    horizontalHeader()->setVisible(options.testFlag(dgTitles));
    horizontalHeader()->setSectionResizeMode(options.testFlag(dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    setShowGrid(options.testFlag(dgColLines) || options.testFlag(dgRowLines));
    if (!options.testFlag(dgEditing)) {
        d->closeEditor();
    }
}

void TDBGrid::SetEditing(bool on)
{
    TDBGridOptions o = m_options;
    o.setFlag(dgEditing, on);
    SetOptions(o);
}

TField* TDBGrid::SelectedField() const
{
    return d->field();
}

bool TDBGrid::SetSelectedIndex(int index)
{
    bool ok = false;
    guard([&] {
        d->goTo(d->cur(), index);
        ok = m_col == index;
    });
    return ok;
}

bool TDBGrid::SetSelectedField(TField* field)
{
    for (int i = 0; i < ColumnCount(); ++i) {
        if (Column(i)->Field() == field) {
            return SetSelectedIndex(i);
        }
    }
    return false;
}

bool TDBGrid::EditorMode() const
{
    return d->editorOpen();
}

void TDBGrid::SetEditorMode(bool on)
{
    guard([&] {
        if (on) {
            d->openEditor(true);
        } else {
            d->commitEditor();
            d->closeEditor();
        }
    });
}

QString TDBGrid::EditorText() const
{
    if (d->editorOpen()) {
        return d->editorText();
    }
    TField* f = d->field();
    TClientDataSet* s = DataSet();
    if (!f || !s || d->cur() < 0) {
        return {};
    }
    try {
        return f->EditText();
    } catch (...) {
        return {};
    }
}

void TDBGrid::SetEditorText(const QString& text)
{
    guard([&] {
        if (!d->openEditor(true) || !d->line) {
            return;
        }
        d->line->setText(text);
        d->editorModified = true;
    });
}

QWidget* TDBGrid::Editor() const
{
    return d->editor;
}

void TDBGrid::EditButtonClick()
{
    guard([&] {
        if (OnEditButtonClick) {
            OnEditButtonClick(this);
        }
    });
}

void TDBGrid::FocusControl(TField* field)
{
    focusControl(field);
}

bool TDBGrid::focusControl(TField* field)
{
    for (int i = 0; i < ColumnCount(); ++i) {
        if (field && Column(i)->Field() == field) {
            // No column events: a failed check puts the user back on its column.
            if (m_col != i) {
                d->closeEditor();
                m_col = i;
                d->syncCurrent();
            }
            if (TForm* form = Form()) {
                form->SetFocusedControl(this);
            } else {
                setFocus(Qt::OtherFocusReason);
            }
            return true;
        }
    }
    return false;
}

void TDBGrid::DoEnter()
{
    TWinControl::DoEnter();
}

void TDBGrid::DoExit()
{
    TClientDataSet* s = DataSet();
    if (s && s->Active() && m_options.testFlag(dgCancelOnExit) && s->State() == TDataSetState::Insert &&
        !s->Modified() && !d->editorModified) {
        d->closeEditor();
        s->Cancel();
    } else {
        d->commitEditor();
    }
    TWinControl::DoExit();
    d->closeEditor();
}

void TDBGrid::dataSetChanged()
{
    d->refresh();
}

void TDBGrid::recordChanged(TField* field)
{
    TClientDataSet* s = DataSet();
    if (s && s->ControlsDisabled()) {
        d->pending = true;
        return;
    }
    const int row = d->cur();
    if (row >= 0 && ColumnCount() > 0) {
        Q_EMIT d->model->dataChanged(d->model->index(row, 0), d->model->index(row, ColumnCount() - 1));
    }
    if (d->editorOpen() && !d->editorModified && (field == nullptr || field == d->field())) {
        TField* f = d->field();
        if (f && d->line) {
            d->line->setText(f->EditText());
        }
    }
}

void TDBGrid::stateChanged()
{
    if (!d->editing()) {
        d->closeEditor();
    }
    TClientDataSet* s = DataSet();
    if (s && s->ControlsDisabled()) {
        d->pending = true;
        return;
    }
    viewport()->update();
}

void TDBGrid::updateRecord()
{
    d->commitEditor();
}

void TDBGrid::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    guard([&] {
        const bool nav = Impl::isNavKey(event, d->comboOpen());
        if (d->editorOpen() && !nav) {
            // Keys sent to the grid while its editor is open are the editor's.
            QApplication::sendEvent(d->line ? static_cast<QWidget*>(d->line) : d->editor, event);
            return;
        }
        if (OnKeyDown) {
            int key = virtualKeyFromQt(event->key());
            if (key != 0) {
                OnKeyDown(this, key, event->modifiers());
                if (key == 0) {
                    return;
                }
            }
        }
        if (nav) {
            d->navigate(event);
            return;
        }
        const int row = d->cur();
        switch (event->key()) {
        case Qt::Key_Left:
            if (int c = d->nextVisibleColumn(m_col, -1); c >= 0) {
                d->goTo(row, c);
            }
            return;
        case Qt::Key_Right:
            if (int c = d->nextVisibleColumn(m_col, 1); c >= 0) {
                d->goTo(row, c);
            }
            return;
        case Qt::Key_Home:
            if (event->modifiers() & Qt::ControlModifier) {
                d->goTo(0, m_col);
            } else if (int c = d->nextVisibleColumn(-1, 1); c >= 0) {
                d->goTo(row, c);
            }
            return;
        case Qt::Key_End:
            if (event->modifiers() & Qt::ControlModifier) {
                if (TClientDataSet* s = DataSet()) {
                    d->goTo(s->RecordCount() - 1, m_col);
                }
            } else if (int c = d->nextVisibleColumn(ColumnCount(), -1); c >= 0) {
                d->goTo(row, c);
            }
            return;
        default:
            break;
        }
        const QString text = event->text();
        if (!text.isEmpty() && (text.at(0).isPrint() || text.at(0) == QLatin1Char('\r') ||
                                text.at(0) == QChar(27) || text.at(0) == QChar(8))) {
            d->typeChar(event);
        }
    });
}

bool TDBGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || (watched != d->line && watched != d->combo) || d->replacingKey) {
        return QTableView::eventFilter(watched, event);
    }
    auto* ke = static_cast<QKeyEvent*>(event);
    if (watched == d->combo && d->line) {
        return false; // its line edit sees the key
    }
    if (Impl::isNavKey(ke, d->comboOpen())) {
        guard([&] {
            if (OnKeyDown) {
                int key = virtualKeyFromQt(ke->key());
                OnKeyDown(this, key, ke->modifiers());
                if (key == 0) {
                    return;
                }
            }
            d->navigate(ke);
        });
        return true;
    }
    QChar ch;
    if (!fireKeyEvents(this, ke, OnKeyDown, OnKeyPress, &ch)) {
        return true;
    }
    const QString original = ke->text();
    if (!ch.isNull() && original.size() == 1 && ch != original.at(0) && d->line) {
        QKeyEvent replaced(QEvent::KeyPress, ke->key(), ke->modifiers(), QString(ch));
        d->replacingKey = true;
        QApplication::sendEvent(d->line, &replaced);
        d->replacingKey = false;
        d->editorModified = true;
        return true;
    }
    return false;
}

void TDBGrid::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const QModelIndex idx = indexAt(event->position().toPoint());
    if (!hasFocus() && !Form()) {
        setFocus(Qt::MouseFocusReason);
    }
    if (!idx.isValid()) {
        return;
    }
    guard([&] {
        if (idx.row() == d->cur() && idx.column() == m_col) {
            if (!d->editorOpen() && d->canEditColumn() && event->button() == Qt::LeftButton) {
                d->openEditor(true);
            }
            return;
        }
        d->goTo(idx.row(), idx.column());
    });
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    guard([&] {
        if (OnDblClick) {
            OnDblClick(this);
        }
    });
}

void TDBGrid::paintEvent(QPaintEvent* event)
{
    TClientDataSet* s = DataSet();
    if (s && s->ControlsDisabled()) {
        return; // rows are changing in bulk: paint once they are enabled again
    }
    QTableView::paintEvent(event);
}

void TDBGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    d->placeOverlays();
}

void TDBGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    d->placeOverlays();
}

} // namespace classlib
