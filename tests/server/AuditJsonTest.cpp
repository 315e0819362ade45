// The trail's row text is what QJsonDocument writes for the same row, for every kind of value a
// stored row can hold.
#include "Audit.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

QString reference(const QStringList& names, const QVariantList& values)
{
    QJsonObject o;
    for (int i = 0; i < names.size(); ++i) {
        const QVariant& v = values.at(i);
        if (!v.isValid() || v.isNull()) {
            o.insert(names.at(i), QJsonValue(QJsonValue::Null));
        } else if (v.typeId() == QMetaType::QString) {
            o.insert(names.at(i), v.toString());
        } else {
            o.insert(names.at(i), v.toDouble());
        }
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

TEST(AuditJson, RowTextIsTheDocumentsCompactText)
{
    QString controls;
    for (char16_t c = 1; c < 0x80; ++c) {
        controls += QChar(c);
    }
    const double inf = std::numeric_limits<double>::infinity();
    const QList<QVariant> cells = {
        QVariant(),
        QString(),
        QStringLiteral(""),
        controls,
        QStringLiteral("Dedução \"50%\" \\ c/ acréscimo \u2028 \U0001F600"),
        QString(QChar(0xD800)) + QStringLiteral("x"), // a lone surrogate
        0.0,
        -0.0,
        150.0,
        -45000.5,
        0.1,
        1e-7,
        1e15,
        1e16,
        9007199254740992.0,
        9007199254740994.0,
        -1e18,
        1e300,
        5e-324,
        std::nan(""),
        inf,
        QVariant(qlonglong(46112)),
        QVariant(qlonglong(-7)),
    };
    for (const QVariant& cell : cells) {
        // Columns out of order, so the keys are sorted as the document sorts them.
        const QStringList names = {QStringLiteral("VRLANCAMENT"), QStringLiteral("CDEMPRESA"), QStringLiteral("A_B")};
        const QVariantList values = {cell, QStringLiteral("01"), cell};
        EXPECT_EQ(server::Audit::rowJson(names, values), reference(names, values)) << cell.toString().toStdString();
    }
    EXPECT_EQ(server::Audit::rowJson({}, {}), QStringLiteral("{}"));
}

} // namespace
