/*
 * Scans the lines in order, so the first line of a repeated key wins; the bar in the prefix keeps
 * "Loc" from matching "LocN|...".
 */
#include "TMessages.h"

TMessages::TMessages(QObject* parent, const QString& name) : QObject(parent)
{
    setObjectName(name);
}

QString TMessages::Msg(const QString& key) const
{
    const QString prefix = key + QLatin1Char('|');
    for (const QString& line : m_lines) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size());
        }
    }
    return {};
}

void TMessages::AddLine(const QString& line)
{
    m_lines.append(line);
}

void TMessages::SetLines(const QStringList& lines)
{
    m_lines = lines;
}
