/*
 * Answers each dialog request at once with a refusal or an empty result, after logging it to
 * stderr. Error boxes are also counted, so the caller can tell afterwards whether any appeared.
 */
#include "HeadlessDialogs.h"

#include <QWidget>
#include <cstdio>

using namespace classlib;

namespace {

void say(const char* kind, const QString& text)
{
    std::fprintf(stderr, "lalur-host: %s: %s\n", kind, qPrintable(text));
}

} // namespace

TModalResult HeadlessDialogs::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    if (type == TMsgDlgType::mtError) {
        ++m_errors;
    }
    say("message", text);
    // No wins over Cancel: a Yes/No/Cancel question returns mrNo, OK/Cancel returns mrCancel, and
    // a box with neither No nor Cancel returns mrOk.
    if (buttons.testFlag(mbNo)) {
        return mrNo;
    }
    return buttons.testFlag(mbCancel) ? mrCancel : mrOk;
}

void HeadlessDialogs::ShowError(const QString& text)
{
    ++m_errors;
    say("error", text);
}

void HeadlessDialogs::ShowMessage(const QString& text)
{
    say("message", text);
}

QString HeadlessDialogs::OpenFile(const QString& title, const QString&)
{
    say("file chooser", title);
    return {};
}

QString HeadlessDialogs::SaveFile(const QString& title, const QString&, const QString&)
{
    say("file chooser", title);
    return {};
}

TModalResult HeadlessDialogs::ShowModal(QWidget* form)
{
    say("dialog", form ? form->windowTitle() : QString());
    return mrCancel;
}

bool HeadlessDialogs::Lookup(const TLookupRequest& request)
{
    say("lookup", request.title);
    return false;
}
