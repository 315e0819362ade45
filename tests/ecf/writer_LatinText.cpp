// Texts made to fit a field of the file: ISO-8859-1, no "|", no line break; what was replaced.
#include "LatinText.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

TEST(LatinText, ReplacesWhatAFieldCannotHoldAndSaysWhat)
{
    struct Case {
        const char* in;
        const char* out;
        const char* replaced;
    };
    const Case cases[] = {
        {"Exclusão de provisões, ações à vista", "Exclusão de provisões, ações à vista", ""},
        {"Parcela 1 — juros", "Parcela 1 - juros", "—"},
        {"“trabalhista” ‘x’", "\"trabalhista\" 'x'", "“, ”, ‘, ’"},
        {"juros | multa | mora", "juros / multa / mora", "|"},
        {"linha 1\r\nlinha 2\tfim", "linha 1  linha 2 fim", "U+000D, U+000A, U+0009"},
        {"Ŝão Ĝonçalo", "São Gonçalo", "Ŝ, Ĝ"},
        {"custo 5 €", "custo 5 EUR", "€"},
        {"ok 😀 fim", "ok ? fim", "😀"},
        {"北京", "??", "北, 京"},
    };
    for (const Case& c : cases) {
        QString replaced;
        const QString out = ecf::latinField(QString::fromUtf8(c.in), &replaced);
        EXPECT_EQ(out, QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(replaced, QString::fromUtf8(c.replaced)) << c.in;
        // Every character left is one byte of ISO-8859-1, and none separates fields or lines.
        for (QChar ch : out) {
            EXPECT_LE(ch.unicode(), 0xFF) << c.in;
            EXPECT_NE(ch, QLatin1Char('|')) << c.in;
            EXPECT_GE(ch.unicode(), 0x20) << c.in;
        }
    }
}
