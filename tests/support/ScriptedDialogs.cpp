/*
 * Answers the application's dialogs from a queue filled in advance by the test. Each expect method
 * appends one expectation, and each dialog call goes through take(), which compares it with the
 * head of the queue. A match is removed and supplies the answer; a mismatch is recorded as
 * unexpected and the caller gets the result of a cancelled dialog. Order therefore matters, and
 * whatever is left over shows up in pending().
 */
#include "ScriptedDialogs.h"

#include "TForm.h"

#include "ClientDataSet.h"

#include <QWidget>

namespace classlib {

// The kind decides which of the other fields count: answer and textContains for messages and
// errors, path for files, and a callback each for modal forms and lookups.
struct ScriptedDialogs::Expectation {
    Kind kind;
    TModalResult answer = mrCancel;
    QString textContains;
    QString path;
    std::function<TModalResult(QWidget*)> modal;
    std::function<int(TDataSource*)> lookup;
};

namespace {
QString kindName(ScriptedDialogs::Kind k)
{
    switch (k) {
    case ScriptedDialogs::Kind::Message:
        return QStringLiteral("message");
    case ScriptedDialogs::Kind::Error:
        return QStringLiteral("error");
    case ScriptedDialogs::Kind::File:
        return QStringLiteral("file");
    case ScriptedDialogs::Kind::Modal:
        return QStringLiteral("modal");
    case ScriptedDialogs::Kind::Lookup:
        return QStringLiteral("lookup");
    }
    return {};
}
} // namespace

ScriptedDialogs::ScriptedDialogs() : m_previous(currentDialogs())
{
    setDialogs(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    // Restores the earlier service only while this object is the installed one, so a service set
    // later is not displaced.
    if (currentDialogs() == this) {
        setDialogs(m_previous);
    }
}

void ScriptedDialogs::expectMessage(TModalResult answer, const QString& textContains)
{
    auto e = std::make_shared<Expectation>();
    e->kind = Kind::Message;
    e->answer = answer;
    e->textContains = textContains;
    m_queue << e;
}

void ScriptedDialogs::expectError(const QString& textContains)
{
    auto e = std::make_shared<Expectation>();
    e->kind = Kind::Error;
    e->answer = mrOk;
    e->textContains = textContains;
    m_queue << e;
}

// An empty path gives the caller the same empty string as an unexpected dialog, but nothing is
// recorded as unexpected.
void ScriptedDialogs::expectFile(const QString& pathOrEmpty)
{
    auto e = std::make_shared<Expectation>();
    e->kind = Kind::File;
    e->path = pathOrEmpty;
    m_queue << e;
}

void ScriptedDialogs::expectModal(std::function<TModalResult(QWidget*)> fn)
{
    auto e = std::make_shared<Expectation>();
    e->kind = Kind::Modal;
    e->modal = std::move(fn);
    m_queue << e;
}

void ScriptedDialogs::expectLookup(std::function<int(TDataSource*)> fn)
{
    auto e = std::make_shared<Expectation>();
    e->kind = Kind::Lookup;
    e->lookup = std::move(fn);
    m_queue << e;
}

QStringList ScriptedDialogs::shownTexts() const
{
    QStringList out;
    for (const Shown& s : m_shown) {
        out << s.text;
    }
    return out;
}

QStringList ScriptedDialogs::pending() const
{
    QStringList out;
    for (const auto& e : m_queue) {
        out << kindName(e->kind)
                   + (e->textContains.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(e->textContains));
    }
    return out;
}

void ScriptedDialogs::clear()
{
    m_queue.clear();
    m_shown.clear();
    m_unexpected.clear();
}

// Logs the dialog as shown, then tests the head of the queue for kind and text. After a mismatch
// the head stays, so the next dialog is judged against it too: with an error expected first, two
// plain messages give two unexpected entries. The returned pointer holds until the next match.
const ScriptedDialogs::Expectation* ScriptedDialogs::take(Kind kind, const Shown& shown, bool errorAsMessage)
{
    m_shown << shown;
    const QString what = kindName(kind) + QStringLiteral(" \"") + shown.text + QLatin1Char('"');
    if (m_queue.isEmpty()) {
        m_unexpected << QStringLiteral("unexpected %1 (nothing expected)").arg(what);
        return nullptr;
    }
    const auto& head = m_queue.front();
    const bool kindOk = head->kind == kind || (errorAsMessage && head->kind == Kind::Error);
    if (!kindOk) {
        m_unexpected << QStringLiteral("unexpected %1 (expected %2)").arg(what, kindName(head->kind));
        return nullptr;
    }
    if (!head->textContains.isEmpty() && !shown.text.contains(head->textContains)) {
        m_unexpected
            << QStringLiteral("unexpected %1 (expected a text containing \"%2\")").arg(what, head->textContains);
        return nullptr;
    }
    // The shared pointer is copied before the pop, because head refers to the queue's own element
    // and would dangle afterwards.
    m_current = head;
    m_queue.pop_front();
    return m_current.get();
}

TModalResult ScriptedDialogs::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    Shown s;
    s.kind = type == TMsgDlgType::mtError ? Kind::Error : Kind::Message;
    s.text = text;
    s.type = type;
    s.buttons = buttons;
    // An error-type message answers either expectation.
    const Expectation* e = nullptr;
    // With a message at the head, the error is taken as a message; otherwise an error is expected.
    // The log keeps it as an error in both cases.
    if (type == TMsgDlgType::mtError && !m_queue.isEmpty() && m_queue.front()->kind == Kind::Message) {
        e = take(Kind::Message, s, false);
    } else {
        e = take(s.kind, s, false);
    }
    if (!e) {
        return mrCancel;
    }
    return e->answer;
}

void ScriptedDialogs::ShowError(const QString& text)
{
    Shown s;
    s.kind = Kind::Error;
    s.text = text;
    s.type = TMsgDlgType::mtError;
    s.buttons = mbOK;
    take(Kind::Error, s, false);
}

void ScriptedDialogs::ShowMessage(const QString& text)
{
    Shown s;
    s.kind = Kind::Message;
    s.text = text;
    s.type = TMsgDlgType::mtInformation;
    s.buttons = mbOK;
    take(Kind::Message, s, false);
}

QString ScriptedDialogs::OpenFile(const QString& title, const QString& filter)
{
    Shown s;
    s.kind = Kind::File;
    s.title = title;
    s.text = filter;
    const Expectation* e = take(Kind::File, s, false);
    return e ? e->path : QString();
}

// Shares the file expectations with OpenFile(), so expectFile() answers both; the suggested name
// is ignored.
QString ScriptedDialogs::SaveFile(const QString& title, const QString& filter, const QString&)
{
    return OpenFile(title, filter);
}

TModalResult ScriptedDialogs::ShowModal(QWidget* form)
{
    Shown s;
    s.kind = Kind::Modal;
    s.text = form ? form->windowTitle() : QString();
    s.title = form ? form->objectName() : QString();
    const Expectation* e = take(Kind::Modal, s, false);
    if (!e || !form) {
        return mrCancel;
    }
    // Copied because the callback may itself open dialogs, and their take() replaces m_current,
    // which can free the expectation e points to.
    auto fn = e->modal;
    // Modal as under the Qt service, so the form's own buttons and keys answer it.
    auto* tform = qobject_cast<TForm*>(form);
    if (tform) {
        // Clears the result of an earlier showing. Modality is set before show() because Qt does
        // not apply it to a window already visible.
        tform->SetModalResult(mrNone);
        tform->setModal(true);
    }
    form->show();
    // No event loop is started here: the callback works on the visible form, and its return value
    // is the dialog's result.
    const TModalResult r = fn ? fn(form) : mrCancel;
    form->hide();
    if (tform) {
        tform->setModal(false);
    }
    return r;
}

bool ScriptedDialogs::Lookup(const TLookupRequest& request)
{
    Shown s;
    s.kind = Kind::Lookup;
    s.text = request.emptyText;
    s.title = request.title;
    const Expectation* e = take(Kind::Lookup, s, false);
    if (!e) {
        return false;
    }
    auto fn = e->lookup;
    const int row = fn ? fn(request.dataSource) : -1;
    TClientDataSet* ds = request.dataSource ? request.dataSource->DataSet() : nullptr;
    // A negative row plays a search given up, and one past the last record is refused as well;
    // neither moves the dataset.
    if (row < 0 || !ds || row >= ds->RecordCount()) {
        return false;
    }
    // Rows count from 0 and record numbers from 1, so row 2 becomes record 3.
    ds->SetRecNo(row + 1);
    return true;
}

} // namespace classlib
