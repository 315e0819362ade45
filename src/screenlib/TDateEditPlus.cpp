/*
 * Lays a weekday label over the right end of a masked date edit and keeps it in step with the
 * text. Each text change runs refresh, which parses the date once and derives both the colour and
 * the weekday from it. The day-count methods go through the QDate ones, so both forms share the
 * same parsing and the same meaning of empty.
 */
#include "TDateEditPlus.h"

#include "DataPacket.h"
#include "Exceptions.h"
#include "Routines.h"

#include <QLabel>
#include <QPalette>

using namespace classlib;

namespace {

// Starts at Sunday, the order WeekdayName's index relies on.
const char* const kWeekdays[] = {"Domingo", "Segunda", "Terça", "Quarta", "Quinta", "Sexta", "Sábado"};

} // namespace

TDateEditPlus::TDateEditPlus(QWidget* parent, const QString& name) : TMaskEdit(parent, name)
{
    SetEditMask(QStringLiteral("!99/99/9999;1;_"));
    m_weekday = new QLabel(this);
    m_weekday->setObjectName(name + QStringLiteral("Weekday"));
    m_weekday->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_weekday->setStyleSheet(QStringLiteral("QLabel { color: #555; background: transparent; }"));
    const int labelWidth = fontMetrics().horizontalAdvance(QStringLiteral("Segunda")) + 8;
    // The right margin keeps the typed text clear of the label; placeLabel reads the label's width
    // back from it.
    setTextMargins(0, 0, labelWidth, 0);
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("99/99/9999")) + labelWidth + 16);
    // Connected once m_weekday exists, because refresh writes to it.
    connect(this, &QLineEdit::textChanged, this, [this]() { refresh(); });
    refresh();
}

QString TDateEditPlus::WeekdayName(const QDate& d)
{
    if (!d.isValid()) {
        return {};
    }
    // The remainder moves Sunday to the front: 7 % 7 = 0 is "Domingo", while Monday stays 1,
    // "Segunda".
    return QString::fromUtf8(kWeekdays[d.dayOfWeek() % 7]); // Qt: Monday 1 .. Sunday 7
}

QString TDateEditPlus::Text() const
{
    const QString text = TMaskEdit::Text();
    return EmptyString(text) ? QString() : text;
}

QDate TDateEditPlus::Date() const
{
    const QString text = Text();
    if (text.isEmpty()) {
        return {};
    }
    return QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
}

double TDateEditPlus::GetDate() const
{
    const QDate d = Date();
    // Empty and invalid texts both give 0; CheckValidDate tells them apart.
    return d.isValid() ? dateToDays(d) : 0;
}

void TDateEditPlus::SetQDate(const QDate& d)
{
    SetText(d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString());
}

void TDateEditPlus::SetDate(double days)
{
    // Day count 0 stands for no date, matching GetDate, so an empty edit survives a round trip.
    SetQDate(days == 0 ? QDate() : daysToDate(days));
}

void TDateEditPlus::CheckValidDate() const
{
    const QString text = Text();
    if (!text.isEmpty() && !Date().isValid()) {
        throw Exception(QStringLiteral("Data inválida: '%1'.").arg(TMaskEdit::Text()));
    }
}

void TDateEditPlus::refresh()
{
    const QDate d = Date();
    QPalette pal = palette();
    pal.setColor(QPalette::Text, d.isValid() ? QColor(Qt::blue) : QColor(Qt::black));
    setPalette(pal);
    m_weekday->setText(WeekdayName(d));
    placeLabel();
}

void TDateEditPlus::placeLabel()
{
    const int labelWidth = textMargins().right();
    m_weekday->setGeometry(width() - labelWidth - 4, 0, labelWidth, height());
}

void TDateEditPlus::resizeEvent(QResizeEvent* e)
{
    TMaskEdit::resizeEvent(e);
    placeLabel();
}
