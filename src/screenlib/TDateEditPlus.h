#pragma once

#include "TMaskEdit.h"

#include <QDate>

class QLabel;

// A date edit "99/99/9999" with the weekday shown at its right end ("Domingo" ... "Sábado"); a valid date
// is drawn in blue. Dates carry no time.
class TDateEditPlus : public classlib::TMaskEdit {
    Q_OBJECT
public:
    explicit TDateEditPlus(QWidget* parent = nullptr, const QString& name = {});

    double GetDate() const;    // day count (whole day); 0 when empty or invalid
    void SetDate(double days); // 0 clears
    QDate Date() const;        // invalid when empty or invalid
    void SetQDate(const QDate& d);
    // Raises classlib::Exception("Data inválida: '<text>'.") for a non-empty invalid text.
    void CheckValidDate() const;
    QString Text() const; // "" when blank
    QLabel* WeekdayLabel() const { return m_weekday; }
    static QString WeekdayName(const QDate& d);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void refresh();
    void placeLabel();
    QLabel* m_weekday;
};
