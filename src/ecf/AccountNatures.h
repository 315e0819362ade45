#pragma once

#include <QMap>
#include <QString>
#include <optional>

namespace ecf {

// The nature of an accounting account for the sign of its amount in a Part A line.
enum class Nature { Asset = 1, Liability = 2, Equity = 3, Result = 4 };

// Which nature an account code has, by its first digit, for one company. The default follows
// the usual Brazilian chart: 1 assets, 2 liabilities and equity, 3 and above result. A company
// may set its own map (settings file, group "Empresa<CC>", keys "Natureza<digit>" with 01..04);
// a company with a map of its own knows only the digits it lists.
class AccountNatures {
public:
    static AccountNatures usualChart();
    // The company's map from an INI file, or the usual chart when the file has none for it.
    // An empty path means the usual chart.
    static AccountNatures fromSettings(const QString& iniPath, const QString& company);

    std::optional<Nature> natureOf(const QString& accountCode) const;
    // "1=01,2=02,..." (the digits known), as a desk sends its map to the server, and back;
    // a text without any valid pair reads as the usual chart.
    QString toText() const;
    static AccountNatures fromText(const QString& text);
    void set(QChar digit, Nature nature) { m_byDigit.insert(digit, nature); }
    void clear() { m_byDigit.clear(); }

private:
    QMap<QChar, Nature> m_byDigit;
};

} // namespace ecf
