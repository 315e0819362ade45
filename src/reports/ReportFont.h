#pragma once

#include <QRawFont>
#include <QStringView>

#include <array>

namespace reports {

// A raw font of the report with the glyphs and advances of the Latin letters kept at hand:
// measuring and placing hundreds of thousands of rows asks for them millions of times.
class ReportFont {
public:
    ReportFont() = default;
    ReportFont(const QString& family, bool bold, double size);

    const QRawFont& raw() const { return m_raw; }
    double size() const { return m_raw.pixelSize(); }

    // The glyph of a character (0 when the font lacks it) and its advance at size().
    quint32 glyph(char16_t c, double* advance) const;
    double width(QStringView text) const;

private:
    static constexpr char16_t kCached = 0x250; // Basic Latin to Latin Extended-B
    QRawFont m_raw;
    std::array<quint32, kCached> m_glyphs{};
    std::array<double, kCached> m_advances{};
};

} // namespace reports
