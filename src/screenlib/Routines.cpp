/*
 * Helper routines for screens: checking and formatting typed codes, dates and decimals, showing
 * errors, reading grid text, running lookups and marking busy periods. Messages and lookups go
 * through classlib::dialogs(), and the busy calls pass straight to BusyIndicator. The most
 * involved path is ValidEx, which takes a mask from the host settings, splits it with
 * parsePicture, tests each typed character with fitsPosition and rebuilds the code from the mask's
 * layout.
 */
#include "Routines.h"

#include <algorithm>

#include "BusyIndicator.h"
#include "ClientDataSet.h"
#include "Dialogs.h"
#include "HostSettings.h"
#include "TDBGrid.h"

#include <QDate>
#include <QVariantMap>
#include <cmath>

namespace {

// Mask characters of the class library's edit masks that stand for one typed character.
bool isMaskPosition(QChar c)
{
    return QStringLiteral("09#LlAaCc").contains(c);
}

// The mask letters C and c take the default branch: anything but a blank or '_', which stands for
// a position not filled in.
bool fitsPosition(QChar mask, QChar c)
{
    switch (mask.unicode()) {
    case '0':
    case '9':
    case '#':
        return c.isDigit();
    case 'L':
    case 'l':
        return c.isLetter();
    case 'A':
    case 'a':
        return c.isLetterOrNumber();
    default:
        return !c.isSpace() && c != QLatin1Char('_');
    }
}

// The two strings run in step: the nth '\x01' in layout is filled by a character tested against
// the nth entry of positions.
struct Picture {
    QString positions; // mask character of each position
    QString layout;    // mask with literals, '\x01' at each position
};

// Only the part before the first ';' is used. "9.9.9.99.9999;1;_" gives nine '9' positions and a
// layout of 13 characters, four of them dots.
Picture parsePicture(const QString& editMask)
{
    Picture p;
    const QString mask = editMask.section(QLatin1Char(';'), 0, 0);
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == QLatin1Char('!') || c == QLatin1Char('>') || c == QLatin1Char('<')) {
            continue;
        }
        // A backslash turns the next character into a literal even if it is a mask character: "\0"
        // adds '0' to the layout and no position.
        if (c == QLatin1Char('\\') && i + 1 < mask.size()) {
            p.layout += mask[++i];
            continue;
        }
        if (isMaskPosition(c)) {
            p.positions += c;
            p.layout += QChar(1);
        } else {
            p.layout += c;
        }
    }
    return p;
}

} // namespace

bool EmptyString(const QString& s)
{
    for (const QChar c : s) {
        if (!c.isSpace() && c != QLatin1Char('_') && !QStringLiteral("/.-:,").contains(c)) {
            return false;
        }
    }
    return true;
}

QString Ajusta(const QString& code, int width)
{
    return code.trimmed().rightJustified(width, QLatin1Char('0'));
}

double RoundDec(double value, int places)
{
    const double factor = std::pow(10.0, places);
    const double raw = value * factor;
    // Away from a half the binary error cannot change the result: round directly. Totals
    // round every row, so this path is the hot one.
    const double frac = std::fabs(raw - std::trunc(raw));
    // The margin grows with the value, as the binary error does. 2.344 to two places gives 234.4,
    // which is 0.1 from a half, and becomes 2.34 here. 10.005 gives about 1000.4999999999999,
    // within the margin of roughly 1e-9, so it goes on to the decimal step: 1000.5, then 1001,
    // then 10.01.
    if (std::fabs(frac - 0.5) > 1e-12 * std::max(1.0, std::fabs(raw))) {
        return std::round(raw) / factor;
    }
    // 15 significant digits is what a double holds exactly; beyond it lies the binary error
    // that makes 10.005 * 100 come out as 1000.4999...
    const double scaled = QString::number(raw, 'g', 15).toDouble();
    return std::round(scaled) / factor; // std::round: half away from zero
}

void MensErro(const QString& text, bool abort)
{
    classlib::dialogs().ShowError(text);
    if (abort) {
        classlib::Abort();
    }
}

// Only a QVariantMap with the "$error" key counts as a failure; any other result comes back
// unchanged. With abort false the caller gets an invalid QVariant once the message was shown, so
// it must test for that.
QVariant CheckResultServ(const QVariant& result, bool abort, int kind)
{
    if (result.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap map = result.toMap();
        if (map.contains(QStringLiteral("$error"))) {
            MensErro(map.value(QStringLiteral("$error")).toString(), abort);
            return {};
        }
    }
    return result;
}

QString GridText(classlib::TDBGrid* grid, const QString& fieldName, bool displayText)
{
    if (!grid) {
        return {};
    }
    classlib::TField* selected = grid->SelectedField();
    // Field names match without regard to case. While this column is being edited the editor's
    // text wins, and displayText plays no part.
    if (selected && selected->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0 && grid->EditorMode()) {
        return grid->EditorText();
    }
    classlib::TDataSource* ds = grid->DataSource();
    if (!ds || !ds->DataSet()) {
        return {};
    }
    classlib::TField* field = ds->DataSet()->FindField(fieldName);
    if (!field) {
        return {};
    }
    return displayText ? field->DisplayText() : field->EditText();
}

void DateSetText(classlib::TField* field, const QString& text)
{
    if (EmptyString(text)) {
        field->Clear();
        return;
    }
    // Blanks around the date are ignored for parsing, but the error quotes the text as it was
    // typed. A date that does not exist, such as 31/02/2024, is refused too.
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid()) {
        throw classlib::Exception(QStringLiteral("'%1' não é uma data válida.").arg(text));
    }
    field->SetAsDateTime(classlib::dateToDays(d));
}

// The code is rewritten only after every check has passed, so a refused code stays as the user
// typed it.
bool ValidEx(classlib::TDataSource* dataSource, int pictureKind, QString& code, const QSet<int>& options,
             const QString& emptyText, bool raise)
{
    // Gives all refusals one exit: it either throws or returns the false that the caller passes
    // on.
    auto refuse = [raise](const QString& text) {
        if (raise) {
            throw classlib::Exception(text);
        }
        return false;
    };
    if (EmptyString(code)) {
        return refuse(emptyText.isEmpty() ? QStringLiteral("O código deve ser informado.") : emptyText);
    }
    const QString editMask = DBPict(pictureKind);
    if (editMask.isEmpty()) {
        return true;
    }
    const Picture picture = parsePicture(editMask);
    const QString shown = picture.layout;
    QString pictureText = shown;
    pictureText.replace(QChar(1), QLatin1Char('9'));
    const QString bad = QStringLiteral("Código '%1' inválido: preencha todas as posições do formato %2.")
                            .arg(code.trimmed(), pictureText);

    // The typed characters, with or without the picture's literals.
    QString typed;
    const QString trimmed = code.trimmed();
    // The length tells the two forms apart. For kind 2, "1.1.1.01.0001" has the layout's 13
    // characters, so its dots must match and are dropped, leaving "111010001". That same code
    // typed without dots has 9 characters and is taken as it is.
    if (trimmed.size() == shown.size()) {
        for (int i = 0; i < shown.size(); ++i) {
            if (shown[i] == QChar(1)) {
                typed += trimmed[i];
            } else if (trimmed[i] != shown[i]) {
                return refuse(bad);
            }
        }
    } else {
        typed = trimmed;
    }
    // Catches codes that are too short or too long, and keeps the index into positions within
    // range below.
    if (typed.size() != picture.positions.size()) {
        return refuse(bad);
    }
    for (int i = 0; i < typed.size(); ++i) {
        if (!fitsPosition(picture.positions[i], typed[i])) {
            return refuse(bad);
        }
    }
    // Walks the layout and puts the next typed character at each position, so "111010001" becomes
    // "1.1.1.01.0001". The length check above guarantees that next never runs past the end.
    QString normalized;
    int next = 0;
    for (const QChar c : shown) {
        normalized += c == QChar(1) ? typed[next++] : c;
    }
    code = normalized;
    return true;
}

bool Pesquisar(classlib::TDataSource* dataSource, const QString& titleAndEmpty, bool multiSelect, bool showSearch)
{
    const QString title = titleAndEmpty.section(QLatin1Char('|'), 0, 0);
    // Everything after the first '|' belongs to the empty text, further bars included; without a
    // bar it is empty.
    const QString emptyText = titleAndEmpty.section(QLatin1Char('|'), 1);
    // A missing data source or data set is treated like an empty one, so the user gets the message
    // and no lookup opens.
    if (!dataSource || !dataSource->DataSet() || dataSource->DataSet()->IsEmpty()) {
        classlib::dialogs().ShowMessage(emptyText);
        return false;
    }
    classlib::TLookupRequest request;
    request.title = title;
    request.emptyText = emptyText;
    request.dataSource = dataSource;
    return classlib::dialogs().Lookup(request);
}

// Every call needs its own DeactiveShowAvi, also when the work in between raises, or the wait
// cursor and overlay stay on.
void ActiveShowAvi(QWidget* mainForm, int kind, const QString& text)
{
    BusyIndicator::activate(mainForm, kind, text);
}

void DeactiveShowAvi()
{
    BusyIndicator::deactivate();
}
