#include "ReportFont.h"

#include <QFont>
#include <QMutex>

namespace reports {

ReportFont::ReportFont(const QString& family, bool bold, double size)
{
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setBold(bold);
    // Linear advances: the widths measured here must be the widths drawn on any device.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPixelSize(16);
    m_raw = QRawFont::fromFont(font);
    m_raw.setPixelSize(size);
    QString all;
    for (char16_t c = 0; c < kCached; ++c) {
        all.append(QChar(c));
    }
    const QList<quint32> glyphs = m_raw.glyphIndexesForString(all);
    const QList<QPointF> advances = m_raw.advancesForGlyphIndexes(glyphs);
    for (qsizetype i = 0; i < glyphs.size() && i < qsizetype(kCached); ++i) {
        m_glyphs[size_t(i)] = glyphs.at(i);
        m_advances[size_t(i)] = advances.at(i).x();
    }
}

quint32 ReportFont::glyph(char16_t c, double* advance) const
{
    if (c < kCached) {
        *advance = m_advances[c];
        return m_glyphs[c];
    }
    // Rare characters ask the font itself, one thread at a time (pages are laid out in
    // parallel).
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    const QList<quint32> glyphs = m_raw.glyphIndexesForString(QString(QChar(c)));
    const quint32 g = glyphs.value(0);
    *advance = glyphs.isEmpty() ? 0 : m_raw.advancesForGlyphIndexes(glyphs).value(0).x();
    return g;
}

double ReportFont::width(QStringView text) const
{
    double w = 0;
    double a = 0;
    for (const QChar c : text) {
        glyph(c.unicode(), &a);
        w += a;
    }
    return w;
}

} // namespace reports
