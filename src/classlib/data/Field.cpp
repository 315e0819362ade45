/*
 * Gives typed and textual access to one field of a record set. The value itself stays in the
 * record set: reads fetch it and SetValue stores it by the position that Index() finds. AsString
 * and SetAsString exchange plain text, while DisplayText, EditText and SetText serve what the user
 * sees and types, with OnGetText and OnSetText able to step in. Without a record set reads give
 * null and SetValue raises EDatabaseError.
 */
#include "ClientDataSet.h"
#include "ValueConvert.h"

#include <QLocale>

namespace classlib {

using detail::numberOf;

TField::TField(TClientDataSet* owner, TFieldDef def) : m_dataSet(owner), m_def(std::move(def))
{
    Alignment = m_def.type == TFieldType::Float ? TAlignment::RightJustify : TAlignment::LeftJustify;
}

int TField::Index() const
{
    if (m_dataSet == nullptr) {
        return -1;
    }
    const auto& fields = m_dataSet->Fields();
    // The remembered position is trusted only if that slot still holds this field; after the list
    // changes, the search below finds the new one and remembers it.
    if (m_index >= 0 && m_index < static_cast<int>(fields.size()) && fields[m_index].get() == this) {
        return m_index;
    }
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
        if (fields[i].get() == this) {
            m_index = i;
            return i;
        }
    }
    return -1;
}

QVariant TField::Value() const
{
    return m_dataSet != nullptr ? m_dataSet->fieldValue(Index()) : QVariant();
}

namespace {

const QVariant& valueOf(const TField* f)
{
    // Static because a reference is returned: it has to outlive the call.
    static const QVariant null;
    return f->DataSet() != nullptr ? f->DataSet()->fieldValueRef(f->Index()) : null;
}

bool isNullValue(const QVariant& v)
{
    return !v.isValid(); // Qt 6: a null variant is an invalid one
}

// A value read as a number (or day count): null reads as 0, and so does blank text; other
// text must parse, or the read fails naming what it should have been.
double numberRead(const QVariant& v, TFieldType type, bool (*parse)(const QString&, double&), const char* what)
{
    if (isNullValue(v)) {
        return 0.0;
    }
    // The field's type decides here, not the variant's: only String fields are parsed, and the
    // other kinds go straight to numberOf.
    if (type == TFieldType::String) {
        double d = 0;
        const QString s = v.toString();
        if (s.trimmed().isEmpty()) {
            return 0.0;
        }
        if (!parse(s, d)) {
            throw EDatabaseError(QStringLiteral("'%1' is not a valid %2").arg(s, QLatin1String(what)));
        }
        return d;
    }
    return numberOf(v);
}

} // namespace

void TField::SetValue(const QVariant& v)
{
    if (m_dataSet == nullptr) {
        throw EDatabaseError(QStringLiteral("Field '%1' has no record set").arg(m_def.name));
    }
    m_dataSet->setFieldValue(Index(), v);
}

bool TField::IsNull() const
{
    return isNullValue(valueOf(this));
}

void TField::Clear()
{
    SetValue(QVariant());
}

QString TField::AsString() const
{
    const QVariant& v = valueOf(this);
    if (isNullValue(v)) {
        return {};
    }
    switch (m_def.type) {
    case TFieldType::String:
        // A variant that holds a QString is read in place, without a conversion.
        if (v.metaType().id() == QMetaType::QString) {
            return *static_cast<const QString*>(v.constData());
        }
        return v.toString();
    case TFieldType::Float:
        return detail::numberToCText(numberOf(v));
    case TFieldType::DateTime:
        return detail::daysToText(numberOf(v));
    }
    return {};
}

void TField::SetAsString(const QString& s)
{
    // Blank text means null for numbers and dates; a String field is given the text as it is, even
    // when blank.
    if (m_def.type != TFieldType::String && s.trimmed().isEmpty()) {
        Clear();
        return;
    }
    SetValue(s);
}

double TField::AsFloat() const
{
    return numberRead(valueOf(this), m_def.type, &detail::parseNumberC, "number");
}

void TField::SetAsFloat(double v)
{
    SetValue(v);
}

double TField::AsDateTime() const
{
    return numberRead(valueOf(this), m_def.type, &detail::parseDateText, "date");
}

void TField::SetAsDateTime(double days)
{
    // A String field keeps the date as text in the form daysToText writes, which AsDateTime can
    // parse back.
    if (m_def.type == TFieldType::String) {
        SetValue(detail::daysToText(days));
        return;
    }
    SetValue(days);
}

QDateTime TField::AsQDateTime() const
{
    // Null has to be caught here, since AsDateTime reads it as 0 and that would come out as 30 Dec
    // 1899.
    if (IsNull()) {
        return {};
    }
    return daysToDateTime(AsDateTime());
}

void TField::SetAsQDateTime(const QDateTime& dt)
{
    // dateTimeToDays turns an invalid value into 0, a real date, so it is stored as null instead.
    if (!dt.isValid()) {
        Clear();
        return;
    }
    SetAsDateTime(dateTimeToDays(dt));
}

void TField::SetAsQDate(const QDate& d)
{
    if (!d.isValid()) {
        Clear();
        return;
    }
    SetAsDateTime(dateToDays(d));
}

QString TField::defaultText(bool displayText) const
{
    const QVariant& v = valueOf(this);
    if (isNullValue(v)) {
        return {};
    }
    switch (m_def.type) {
    case TFieldType::String:
        return v.toString();
    case TFieldType::DateTime:
        return detail::daysToText(numberOf(v));
    case TFieldType::Float: {
        const QString& format = displayText ? DisplayFormat : EditFormat;
        if (!format.isEmpty()) {
            return FormatFloat(format, numberOf(v));
        }
        // Works on a copy, so the shared locale keeps its grouping. Without a format 1234.5 shows
        // as 1234,5.
        QLocale plain = appLocale();
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        const double d = numberOf(v);
        // The comparison also catches negative zero, which shows without a sign.
        return d == 0.0 ? QStringLiteral("0") : plain.toString(d, 'f', QLocale::FloatingPointShortest);
    }
    }
    return {};
}

QString TField::DisplayText() const
{
    QString text = defaultText(true);
    // The handler gets the default text, empty for a null value, and may replace it. It takes a
    // non-const field, hence the cast.
    if (OnGetText) {
        OnGetText(const_cast<TField*>(this), text, true);
    }
    return text;
}

QString TField::EditText() const
{
    QString text = defaultText(false);
    if (OnGetText) {
        OnGetText(const_cast<TField*>(this), text, false);
    }
    return text;
}

void TField::SetText(const QString& text)
{
    // A handler takes over completely: nothing is parsed or stored here unless it does so itself.
    if (OnSetText) {
        OnSetText(this, text);
        return;
    }
    // Empty text clears a field of any type, but spaces alone clear only numbers and dates.
    if (text.isEmpty() || (m_def.type != TFieldType::String && text.trimmed().isEmpty())) {
        Clear();
        return;
    }
    switch (m_def.type) {
    case TFieldType::String:
        SetValue(text);
        return;
    case TFieldType::Float: {
        double d = 0;
        // Typed numbers are read in the application's locale first, so 1.234 means 1234 here,
        // while SetAsFloat and SetValue do not go through this parser.
        if (!detail::parseNumberApp(text, d)) {
            throw EDatabaseError(QStringLiteral("'%1' is not a valid number").arg(text));
        }
        SetValue(d);
        return;
    }
    case TFieldType::DateTime: {
        double d = 0;
        if (!detail::parseDateText(text, d)) {
            throw EDatabaseError(QStringLiteral("'%1' is not a valid date").arg(text));
        }
        SetValue(d);
        return;
    }
    }
}

void TField::FocusControl()
{
    if (m_dataSet != nullptr) {
        m_dataSet->focusControl(this);
    }
}

} // namespace classlib
