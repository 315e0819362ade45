#pragma once

#include "AccountNatures.h"
#include "Periods.h"
#include "RegisterReader.h"

#include <QCommandLineParser>
#include <QStringList>
#include <optional>

// The options every subcommand shares (which register, which periods and taxes), parsed with
// clear messages. A subcommand adds its own options before parse().
class CommandLine {
public:
    CommandLine(const QString& subcommand, const QString& description);

    void addOption(const QCommandLineOption& option) { m_parser.addOption(option); }
    // Parses the arguments (the subcommand's name included). Returns an exit status when the
    // command must end now: 0 after --help, 2 after a message about bad arguments.
    std::optional<int> parse(const QStringList& arguments);

    bool isSet(const QString& name) const { return m_parser.isSet(name); }
    QString value(const QString& name) const { return m_parser.value(name); }

    const ecf::RegisterSelection& selection() const { return m_selection; }
    ecf::PeriodKind periods() const { return m_periods; }
    ecf::AccountNatures natures() const;

private:
    std::optional<int> fail(const QString& message) const;

    QString m_subcommand;
    QCommandLineParser m_parser;
    ecf::RegisterSelection m_selection;
    ecf::PeriodKind m_periods = ecf::PeriodKind::Annual;
};

// Messages for the user on standard error, in UTF-8.
void printError(const QString& text);
