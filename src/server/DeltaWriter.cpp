#include "DeltaWriter.h"

#include "Database.h"
#include "RpcError.h"
#include "Values.h"

#include <QStringList>
#include <cmath>

namespace server {

using classlib::TFieldType;

namespace {
[[noreturn]] void refuse(const QString& text)
{
    throw rpc::RpcError(rpc::ServerRefusal, text);
}

QString kindName(TFieldType t)
{
    switch (t) {
    case TFieldType::String:
        return QStringLiteral("texto");
    case TFieldType::DateTime:
        return QStringLiteral("data");
    case TFieldType::Float:
        return QStringLiteral("número");
    }
    return {};
}
} // namespace

DeltaWriter::DeltaWriter(Database& db, const TableLayout& layout) : m_db(db), m_layout(layout) {}

void DeltaWriter::apply(const classlib::TDelta& delta)
{
    validateFields(delta);
    int rowNumber = 0;
    for (const classlib::TDeltaRow& row : delta.rows()) {
        ++rowNumber;
        switch (row.op) {
        case classlib::TDeltaRow::Op::Insert: {
            const classlib::TRow values = normalized(row.newValues, rowNumber, true);
            insertRow(values);
            written(values);
            break;
        }
        case classlib::TDeltaRow::Op::Update: {
            const classlib::TRow values = normalized(row.newValues, rowNumber, true);
            updateRow(normalized(row.oldValues, rowNumber, false), values);
            written(values);
            break;
        }
        case classlib::TDeltaRow::Op::Delete:
            deleteRow(normalized(row.oldValues, rowNumber, false));
            break;
        }
    }
}

void DeltaWriter::written(const classlib::TRow& row)
{
    if (afterWrite) {
        afterWrite(keyOf(row));
    }
}

void DeltaWriter::validateFields(const classlib::TDelta& delta)
{
    m_columns.clear();
    m_keyField = -1;
    QStringList seen;
    for (int i = 0; i < delta.fields().size(); ++i) {
        const classlib::TFieldDef& def = delta.fields().at(i);
        const int col = m_layout.columnIndex(def.name);
        if (col < 0) {
            refuse(QStringLiteral("Campo desconhecido \"%1\" nas alterações de %2. Nada foi gravado.")
                       .arg(def.name, m_layout.table));
        }
        const classlib::TFieldDef& column = m_layout.columns.at(col);
        if (def.type != column.type) {
            refuse(QStringLiteral("O campo %1 deve ser do tipo %2. Nada foi gravado.")
                       .arg(column.name, kindName(column.type)));
        }
        if (seen.contains(column.name)) {
            refuse(QStringLiteral("O campo %1 aparece duas vezes nas alterações. Nada foi gravado.").arg(column.name));
        }
        seen << column.name;
        m_columns << col;
        if (column.name == m_layout.key) {
            m_keyField = i;
        }
    }
    if (m_keyField < 0 && !delta.rows().isEmpty()) {
        refuse(QStringLiteral("As alterações de %1 não trazem o campo %2. Nada foi gravado.")
                   .arg(m_layout.table, m_layout.key));
    }
}

classlib::TRow DeltaWriter::normalized(const classlib::TRow& row, int rowNumber, bool newValues) const
{
    if (row.size() != m_columns.size()) {
        refuse(QStringLiteral("A linha %1 das alterações tem %2 valores; são esperados %3. Nada foi gravado.")
                   .arg(rowNumber)
                   .arg(row.size())
                   .arg(m_columns.size()));
    }
    classlib::TRow out(row.size());
    for (int i = 0; i < row.size(); ++i) {
        const QVariant& v = row.at(i);
        const classlib::TFieldDef& column = m_layout.columns.at(m_columns.at(i));
        if (!v.isValid() || v.isNull()) {
            continue;
        }
        if (column.type == TFieldType::String) {
            if (!values::isText(v)) {
                refuse(QStringLiteral("O valor do campo %1 deve ser um texto. Nada foi gravado.").arg(column.name));
            }
            const QString text = v.toString();
            if (text.size() > column.size) {
                refuse(QStringLiteral("O campo %1 aceita até %2 caracteres; foram enviados %3. Nada foi gravado.")
                           .arg(column.name)
                           .arg(column.size)
                           .arg(text.size()));
            }
            if (newValues && !values::isStorable(text)) {
                refuse(QStringLiteral("O campo %1 contém um caractere que não pode ser gravado (caractere nulo ou "
                                      "inválido). Nada foi gravado.")
                           .arg(column.name));
            }
            out[i] = text;
        } else {
            const auto n = column.type == TFieldType::DateTime ? values::dayCount(v) : values::number(v);
            if (!n) {
                refuse(QStringLiteral("O valor do campo %1 deve ser %2. Nada foi gravado.")
                           .arg(column.name, column.type == TFieldType::DateTime ? QStringLiteral("uma data")
                                                                                 : QStringLiteral("um número")));
            }
            // Only what is written: a row stored before the limit can still be corrected or deleted.
            if (newValues && column.type == TFieldType::Float && values::isAmountField(column.name)
                && !values::isAmount(*n)) {
                refuse(QStringLiteral("O valor do campo %1 (%2) passa do limite: são aceitos valores abaixo de %3 em "
                                      "módulo, exatos em centavos. Nada foi gravado.")
                           .arg(column.name, QString::number(*n, 'g', 17), values::maxAmountText()));
            }
            if (column.type == TFieldType::Float && !values::isInRange(*n)) {
                refuse(QStringLiteral("O valor do campo %1 (%2) passa do limite: são aceitos valores abaixo de "
                                      "100.000.000.000.000.000 em módulo (17 dígitos inteiros e 2 decimais). "
                                      "Nada foi gravado.")
                           .arg(column.name, QString::number(*n, 'g', 17)));
            }
            out[i] = *n;
        }
    }
    return out;
}

double DeltaWriter::keyOf(const classlib::TRow& row) const
{
    const QVariant& k = row.at(m_keyField);
    if (!k.isValid()) {
        refuse(QStringLiteral("%1 não tem o número (%2) informado. Nada foi gravado.")
                   .arg(m_layout.recordName, m_layout.key));
    }
    return k.toDouble();
}

void DeltaWriter::conflict(double key) const
{
    refuse(QStringLiteral("%1 %2 foi alterado ou excluído por outro usuário. Carregue os dados novamente.")
               .arg(m_layout.recordName, values::numberText(key)));
}

DeltaWriter::RowValues DeltaWriter::asValues(const classlib::TRow& row) const
{
    RowValues out;
    for (int i = 0; i < row.size(); ++i) {
        out.insert(m_layout.columns.at(m_columns.at(i)).name, row.at(i));
    }
    return out;
}

std::optional<classlib::TRow> DeltaWriter::storedRow(double key)
{
    QStringList names;
    for (int col : m_columns) {
        names << m_layout.columns.at(col).name;
    }
    QSqlQuery& q = m_db.run(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?%4")
                                .arg(names.join(QStringLiteral(", ")), m_layout.table, m_layout.key, m_db.forUpdate()),
                            {key});
    if (!q.next()) {
        q.finish();
        return std::nullopt;
    }
    classlib::TRow out(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i) {
        out[i] = values::fromColumn(q.value(i), m_layout.columns.at(m_columns.at(i)).type);
    }
    q.finish();
    return out;
}

bool DeltaWriter::sameRow(const classlib::TRow& stored, const classlib::TRow& row) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (!values::sameValue(stored.at(i), row.at(i), m_layout.columns.at(m_columns.at(i)).type)) {
            return false;
        }
    }
    return true;
}

void DeltaWriter::insertRow(const classlib::TRow& row)
{
    const double key = keyOf(row);
    // Keys are the whole numbers the sequence hands out; others could not be told apart
    // from the draws that follow them.
    if (key != std::floor(key) || key < 1.0 || key > values::kMaxKey) {
        refuse(
            QStringLiteral("%1 tem o número %2 (%3), que não é um número inteiro de 1 a %4. Nada foi gravado.")
                .arg(m_layout.recordName, values::numberText(key), m_layout.key, values::numberText(values::kMaxKey)));
    }
    // A number above those drawn so far was chosen by the client; high ones are kept for the
    // draws, so that a chosen key can never leave the sequence without numbers to hand out.
    if (key > values::kMaxClientKey && key > lastDrawn()) {
        refuse(QStringLiteral("%1 tem o número %2 (%3), que não foi sorteado pelo servidor: números escolhidos "
                              "pelo cliente vão até %4. Use o número sorteado pelo servidor. Nada foi gravado.")
                   .arg(m_layout.recordName, values::numberText(key), m_layout.key,
                        values::numberText(values::kMaxClientKey)));
    }
    if (const auto stored = storedRow(key)) {
        // Already stored as sent: the resend of an insert whose answer was lost.
        if (sameRow(*stored, row)) {
            return;
        }
        refuse(QStringLiteral("%1 %2 já está cadastrado. Carregue os dados novamente.")
                   .arg(m_layout.recordName, values::numberText(key)));
    }
    if (checkRow) {
        checkRow(asValues(row));
    }
    QStringList names;
    QStringList marks;
    QVariantList binds;
    for (int i = 0; i < m_columns.size(); ++i) {
        const classlib::TFieldDef& column = m_layout.columns.at(m_columns.at(i));
        names << column.name;
        marks << QStringLiteral("?");
        binds << row.at(i);
    }
    m_db.run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(m_layout.table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
             binds);
    raiseSequence(key);
}

double DeltaWriter::lastDrawn()
{
    return m_db.scalar(QStringLiteral("SELECT NRULTIMO FROM SEQUENCIA WHERE NMSEQUENCIA = ?"), {m_layout.key})
        .toDouble();
}

void DeltaWriter::raiseSequence(double key)
{
    // A key the client chose rather than drew: later draws must start above it. Each key
    // column has the sequence of its own name.
    m_db.run(QStringLiteral("UPDATE SEQUENCIA SET NRULTIMO = ? WHERE NMSEQUENCIA = ? AND NRULTIMO < ?"),
             {key, m_layout.key, key});
}

void DeltaWriter::updateRow(const classlib::TRow& oldRow, const classlib::TRow& newRow)
{
    const double key = keyOf(oldRow);
    if (!values::sameValue(newRow.at(m_keyField), oldRow.at(m_keyField), TFieldType::Float)) {
        refuse(QStringLiteral("O número (%1) de %2 %3 não pode ser alterado. Nada foi gravado.")
                   .arg(m_layout.key, m_layout.recordName.toLower(), values::numberText(key)));
    }
    const auto stored = storedRow(key);
    if (!stored) {
        conflict(key);
    }
    if (!sameRow(*stored, oldRow)) {
        // Holding the new values already: the resend of an update that was committed.
        if (sameRow(*stored, newRow)) {
            return;
        }
        conflict(key);
    }
    if (checkRow) {
        checkRow(asValues(newRow));
    }
    QStringList sets;
    QVariantList binds;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (i == m_keyField) {
            continue;
        }
        const classlib::TFieldDef& column = m_layout.columns.at(m_columns.at(i));
        sets << column.name + QStringLiteral(" = ?");
        binds << newRow.at(i);
    }
    if (sets.isEmpty()) {
        return;
    }
    binds << key;
    m_db.run(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                 .arg(m_layout.table, sets.join(QStringLiteral(", ")), m_layout.key),
             binds);
}

void DeltaWriter::deleteRow(const classlib::TRow& oldRow)
{
    const double key = keyOf(oldRow);
    const auto stored = storedRow(key);
    if (!stored) {
        // The goal holds: the row is gone, and what hung on it went in the same transaction.
        return;
    }
    if (!sameRow(*stored, oldRow)) {
        conflict(key);
    }
    if (beforeDelete) {
        beforeDelete(key);
    }
    m_db.run(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_layout.table, m_layout.key), {key});
}

} // namespace server
