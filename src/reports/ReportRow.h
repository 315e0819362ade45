#pragma once

// One printed row of the register. A row names what it shows by indexes into the register's
// data; its texts come from ReportModel::cells, so every output reads the same texts.
namespace reports {

enum class ReportKind {
    Summary,  // the adjustments and the totals (Lista A)
    Detailed, // with each adjustment's Part B account, account lines and linked entries (Lista B)
    PartB,    // the Part B accounts with their balance control and movements (Lista Parte B)
};

enum class RowKind {
    Adjustment,
    PartBAccount,
    LinesHeading,
    Line,
    EntriesHeading,
    Entry,
    EntriesSubtotal, // the signed sum of an account line's entries
    LinesSubtotal,   // the signed sum of an adjustment's account lines
    NoAdjustments,
    Total, // additions, exclusions, compensations
    // The demonstration of the real profit after the totals (Lista A).
    DemonstrationTitle,
    DemonstrationHeading,
    DemonstrationLine,
    PartBControl,          // a Part B account: opening, Part A, Part B, closing
    PartBMovementsHeading, // the headings of its movements
    PartBMovementRow,      // one movement of it
};

struct ReportRow {
    RowKind kind = RowKind::Adjustment;
    int adjustment = -1;
    int line = -1;
    int entry = -1;            // also a Part B account's movement
    int total = -1;            // Total: 0 additions, 1 exclusions, 2 compensations
    int demonstration = -1;    // DemonstrationLine: the row of the data's demonstration
    double sum = 0;            // subtotals (signed, rounded to cents) and totals
    int height = 1;            // in text lines
    bool keepWithNext = false; // never the last row of a page
};

struct ReportPage {
    int firstRow = 0;
    int rowCount = 0;
};

} // namespace reports
