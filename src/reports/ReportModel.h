#pragma once

#include "RegisterData.h"
#include "ReportLayout.h"
#include "ReportRow.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace reports {

// The register as a report, built once and drawn from here to the preview, the printer, the
// PDF and the spreadsheet: its rows in list order (with the detail under each adjustment when
// detailed), the subtotals and totals, and the rows of each page.
class ReportModel {
public:
    static ReportModel build(RegisterData data, ReportKind kind, const ReportLayout& layout);

    const RegisterData& data() const { return m_data; }
    ReportKind kind() const { return m_kind; }
    const QList<ReportRow>& rows() const { return m_rows; }
    const QList<ReportPage>& pages() const { return m_pages; }

    // Additions, exclusions and compensations: the amounts of the adjustments of kinds "A",
    // "E" and "P" (labels and profit lines count in none).
    double additions() const { return m_totals[0]; }
    double exclusions() const { return m_totals[1]; }
    double compensations() const { return m_totals[2]; }

    // Texts of the page header.
    QString title() const;
    QString subtitle() const;
    QString companyLine() const;
    QString periodLine() const;
    QString taxLine() const;
    static QString pageLine(int page, int pageCount); // "Página N de M", page 1-based

    // The texts of a row, one per column of its kind (ReportLayout::columns).
    QStringList cells(const ReportRow& row) const;

private:
    void addAdjustment(int index);
    void addPartB();
    void addDetail(int index);
    void measure(const ReportLayout& layout);
    void paginate(const ReportLayout& layout);

    RegisterData m_data;
    ReportKind m_kind = ReportKind::Summary;
    QList<ReportRow> m_rows;
    QList<ReportPage> m_pages;
    double m_totals[3] = {0, 0, 0};
};

} // namespace reports
