#pragma once

#include <QObject>
#include <QStringList>

// A message table: lines "KEY|text". Msg(key) is the text after the first bar of the first
// line that starts with key + "|"; an unknown key gives "". A text may hold "\r\n".
class TMessages : public QObject {
    Q_OBJECT
public:
    explicit TMessages(QObject* parent = nullptr, const QString& name = {});

    QString Msg(const QString& key) const;
    void AddLine(const QString& line);
    void SetLines(const QStringList& lines);
    const QStringList& Lines() const { return m_lines; }

private:
    QStringList m_lines;
};
