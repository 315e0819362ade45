/*
 * Keeps the screen's shared state and the small helpers its handlers call. The handlers reach the
 * state through references into one global object, which reset() clears in place. BusyScope pairs
 * activations of the busy indication with releases, and refuse() ends a failed check by raising,
 * so code after it does not run.
 */
#include "LalurAUnit.h"

#include "Cli_fsc41500.h"
#include "Routines.h"
#include "TDBGrid.h"
#include "THostApplication.h"
#include "TMaskEdit.h"
#include "TMessages.h"

LalurAUnit lalurAUnit;

void LalurAUnit::reset()
{
    // The assignment below overwrites the whole object, so the instance and its creation flag are
    // set aside first and put back after it.
    TfrmLalurA* const screen = frmLalurA;
    const bool created = boCriado;
    *this = LalurAUnit();
    frmLalurA = screen;
    boCriado = created;
}

BusyScope::~BusyScope()
{
    for (; m_count > 0; --m_count) {
        DeactiveShowAvi();
    }
}

void BusyScope::show(int kind, const QString& text)
{
    ActiveShowAvi(Application().MainForm(), kind, text);
    // Counted only after the activation returned, so one that raised is not released.
    ++m_count;
}

bool editing(classlib::TDataSetState state)
{
    return state == classlib::TDataSetState::Edit || state == classlib::TDataSetState::Insert;
}

bool editing(const classlib::TClientDataSet* ds)
{
    return editing(ds->State());
}

namespace {
// Only the first character counts, so an empty relationship matches neither digit.
bool isOneOf(const QString& relacao, char a, char b)
{
    return relacao.startsWith(QLatin1Char(a)) || relacao.startsWith(QLatin1Char(b));
}
} // namespace

bool feedsParteB(const QString& relacao)
{
    return isOneOf(relacao, '1', '3');
}

bool amountFromAccounts(const QString& relacao)
{
    return isOneOf(relacao, '2', '3');
}

bool amountIsTyped(const QString& relacao)
{
    return isOneOf(relacao, '1', '4');
}

void refuse(const TfrmLalurA* form, classlib::TField* field, const char* key)
{
    field->FocusControl();
    MensErro(form->msgPadrao->Msg(QLatin1String(key)), true);
    throw classlib::EAbort(); // MensErro with abort set never returns
}

QString headerCompany(const TfrmLalurA* form)
{
    return form->medCdEmpresa->text().trimmed();
}

QString headerCompanyStored(const TfrmLalurA* form)
{
    return Ajusta(headerCompany(form), 2);
}

QString selectedFieldName(const classlib::TDBGrid* grid)
{
    const classlib::TField* field = grid->SelectedField();
    return field ? field->FieldName() : QString();
}

bool isText(const QVariant& v)
{
    const int id = v.typeId();
    return id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QChar;
}
