// Writes ECD files: the demo company's books (data/ECD_exemplo.txt) or a synthetic file of a
// given size for the benchmarks, optionally with its ledger rows as tab-separated text.
//   ecd-generate --demo CC --year YYYY OUT
//   ecd-generate --lines N [--rows ROWS.tsv] OUT
#include "DemoBooks.h"
#include "EcdFileGenerator.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const auto value = [&](const char* name) {
        const qsizetype i = a.indexOf(QString::fromLatin1(name));
        return i >= 0 && i + 1 < a.size() ? a.at(i + 1) : QString();
    };
    QFile out(a.last());
    if (a.size() < 3 || !out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "uso: ecd-generate --demo CC --year AAAA SAIDA | --lines N [--rows LINHAS.tsv] SAIDA\n");
        return 2;
    }
    if (!value("--demo").isEmpty()) {
        server::DemoBooks::write(out, value("--demo"), value("--year").toInt());
        return 0;
    }
    EcdBooks books;
    const qint64 lines = value("--lines").toLongLong();
    books.linesPerEntry = 4;
    books.months = 12;
    books.entriesPerMonth = int(qMax<qint64>(1, lines / books.linesPerEntry / books.months));
    QFile rows(value("--rows"));
    const bool withRows = !rows.fileName().isEmpty() && rows.open(QIODevice::WriteOnly);
    writeEcd(out, books, withRows ? &rows : nullptr, QStringLiteral("01"));
    return 0;
}
