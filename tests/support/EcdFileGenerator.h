#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// Valid ECD files for the tests and the benchmarks: a small chart of four natures with
// accented names, entries on every day of several months, monthly balances that agree with the
// ledger and the result balances on the last day. Streamed: any size is written in constant
// memory.
struct EcdBooks {
    int year = 2025;
    int months = 3;
    int layout = 9;    // 1..9: the records take that layout's fields
    bool utf8 = false; // Latin-1 otherwise
    QByteArray lineEnd = "\r\n";
    int entriesPerMonth = 20;
    int linesPerEntry = 2; // one debit, the rest credits
    QString name = QString::fromUtf8("Indústria de Açaí São João Ltda.");
    QString cnpj = QStringLiteral("11222333000181");
    QString entryPrefix = QStringLiteral("L");
};

// Writes the file; when rows is given, also each I250 as the ledger row the import stores,
// tab-separated (CDEMPRESA, NRLANCCONT, NRSEQLANC, DTLANCCONT, CDCONTCTBL, DSHISTLANC,
// VRLANCAMENT, ID, CDCCUSTO) for company.
void writeEcd(QIODevice& out, const EcdBooks& books, QIODevice* rows = nullptr, const QString& company = {});
QByteArray ecdFile(const EcdBooks& books);
