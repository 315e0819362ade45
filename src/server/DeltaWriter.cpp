/*
 * Applies a client's change set to one table, refusing a change whose old values no longer match
 * the stored row. apply() first maps the change set's fields to the table's columns, and the row
 * methods rely on that mapping; then each row is normalized, compared with the stored row,
 * checked, written and reported to the audit journal. A row already stored as sent counts as a
 * resend and is left alone. Refusals are exceptions, and no transaction is opened here, so the
 * caller's transaction has to undo the rows written before one.
 */
#include "DeltaWriter.h"

#include "Audit.h"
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

// Portuguese name of a field type, for the refusal messages.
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

// Rows are written in the order sent, so a later row meets what earlier ones stored. When row 3 is
// refused, rows 1 and 2 are already written: the message's "Nada foi gravado" holds once the
// caller rolls back.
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
            // Runs for a resend too: insertRow and updateRow return normally when the row is
            // already stored as sent.
            written(values);
            break;
        }
        case classlib::TDeltaRow::Op::Update: {
            const classlib::TRow values = normalized(row.newValues, rowNumber, true);
            // Old values serve only to find and compare the row, so they pass without the limits
            // that apply to what gets stored.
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

// Builds the maps the other methods index by field position: m_columns leads to the layout's
// column, m_stored to the place in the whole stored row. Everything is reset first, so one writer
// can apply several change sets.
void DeltaWriter::validateFields(const classlib::TDelta& delta)
{
    m_columns.clear();
    m_keyField = -1;
    m_signature.clear();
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
        // Compared by the layout's name for the column, not the sent one. A column given twice
        // would appear twice in the INSERT or UPDATE.
        if (seen.contains(column.name)) {
            refuse(QStringLiteral("O campo %1 aparece duas vezes nas alterações. Nada foi gravado.").arg(column.name));
        }
        seen << column.name;
        m_columns << col;
        // One character per field, in the order sent: layout columns 0 and 2 give the characters 1
        // and 3. It becomes part of the cached statement's name, so another set or order of fields
        // gets its own SQL. The +1 avoids a null character.
        m_signature += QChar(char16_t(col + 1));
        if (column.name == m_layout.key) {
            m_keyField = i;
        }
    }
    // A change set without rows may lack the key, as keyOf() is then not called.
    if (m_keyField < 0 && !delta.rows().isEmpty()) {
        refuse(QStringLiteral("As alterações de %1 não trazem o campo %2. Nada foi gravado.")
                   .arg(m_layout.table, m_layout.key));
    }
    // Rows are read whole, in the table's order: the audit's before and after are the rows.
    m_names = m_db.columns(m_layout.table);
    m_stored.clear();
    for (int col : m_columns) {
        // If the change set carries the table's first and fifth columns, m_stored is [0, 4].
        m_stored << int(m_names.indexOf(m_layout.columns.at(col).name));
    }
}

// Turns a sent row into the form the other methods expect: an invalid QVariant for null, a QString
// for text, a number for dates and numbers. With newValues false the checks on storable text and
// amounts are skipped.
classlib::TRow DeltaWriter::normalized(const classlib::TRow& row, int rowNumber, bool newValues) const
{
    // The row methods index by field without further checks, so a row that is too short or too
    // long stops here.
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
        // The entry in out stays an invalid QVariant, which is what keyOf() tests for and what is
        // bound as null.
        if (!v.isValid() || v.isNull()) {
            continue;
        }
        if (column.type == TFieldType::String) {
            if (!values::isText(v)) {
                refuse(QStringLiteral("O valor do campo %1 deve ser um texto. Nada foi gravado.").arg(column.name));
            }
            const QString text = v.toString();
            // QString counts UTF-16 units: "ã" is one, but a character outside the basic plane,
            // such as an emoji, is two.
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
            // Unlike the amount limit above, this range holds for old values as well.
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

// Needs a row from normalized(), where a missing key is an invalid value, and the m_keyField that
// validateFields() found.
double DeltaWriter::keyOf(const classlib::TRow& row) const
{
    const QVariant& k = row.at(m_keyField);
    if (!k.isValid()) {
        refuse(QStringLiteral("%1 não tem o número (%2) informado. Nada foi gravado.")
                   .arg(m_layout.recordName, m_layout.key));
    }
    return k.toDouble();
}

// Does not return, and updateRow() and deleteRow() count on that: updateRow() dereferences the
// stored row right after the call.
void DeltaWriter::conflict(double key) const
{
    refuse(QStringLiteral("%1 %2 foi alterado ou excluído por outro usuário. Carregue os dados novamente.")
               .arg(m_layout.recordName, values::numberText(key)));
}

// The row by column name, as checkRow takes it. It holds only the fields the change set carries,
// nulls included.
DeltaWriter::RowValues DeltaWriter::asValues(const classlib::TRow& row) const
{
    RowValues out;
    for (int i = 0; i < row.size(); ++i) {
        out.insert(m_layout.columns.at(m_columns.at(i)).name, row.at(i));
    }
    return out;
}

// Reads the whole row in the order of m_names, or nothing when the key is not stored. On
// PostgreSQL the read locks the row, so no other transaction can change it between the comparison
// and the write.
std::optional<QVariantList> DeltaWriter::storedRow(double key)
{
    QSqlQuery& q = m_db.run(m_db.rowByKey(m_layout.table, m_layout.key), {key});
    if (!q.next()) {
        q.finish();
        return std::nullopt;
    }
    const qsizetype n = m_names.size();
    QVariantList out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        out << q.value(int(i));
    }
    // The values are copied by now, so the cached statement is free for the next key.
    q.finish();
    return out;
}

// Lays the sent values over a copy of the stored row; columns not sent keep theirs. With m_stored
// [0, 2], stored (7, "A", 10) and row (7, 12) give (7, "A", 12).
QVariantList DeltaWriter::withChanges(QVariantList stored, const classlib::TRow& row) const
{
    for (int i = 0; i < m_stored.size(); ++i) {
        stored[m_stored.at(i)] = row.at(i);
    }
    return stored;
}

// Lets a check look at a column the change set may not carry, from the row that updateRow() has
// just read. Without a current row, or for a column the table lacks, the answer is an invalid
// QVariant.
QVariant DeltaWriter::storedValue(const QString& column) const
{
    const qsizetype i = m_names.indexOf(column);
    return m_current && i >= 0 ? m_current->at(i) : QVariant();
}

// A null before means an insert and a null after a deletion. Does nothing when no audit scope is
// running.
void DeltaWriter::report(const QVariantList* before, const QVariantList* after)
{
    if (AuditJournal* journal = m_db.journal()) {
        journal->changed(m_layout.table, m_names, before, after);
    }
}

// Compares only the columns the change set carries, so another user's change to a column left out
// is no conflict. Stored values are first converted to the field's type, as a driver may return
// them in another one.
bool DeltaWriter::sameRow(const QVariantList& stored, const classlib::TRow& row) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        const classlib::TFieldType type = m_layout.columns.at(m_columns.at(i)).type;
        if (!values::sameValue(values::fromColumn(stored.at(m_stored.at(i)), type), row.at(i), type)) {
            return false;
        }
    }
    return true;
}

// Judges the key, looks for the row, runs the caller's check, inserts, reports to the journal and
// last moves the sequence past the key.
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
    // The reference stays empty until the first insert with these fields; later ones reuse the
    // text and with it the prepared statement.
    QString& insert = m_db.statementText(QStringLiteral("insert\n") + m_layout.table + m_signature);
    if (insert.isEmpty()) {
        QStringList names;
        for (int col : m_columns) {
            names << m_layout.columns.at(col).name;
        }
        insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(m_layout.table, names.join(QStringLiteral(", ")), layouts::placeholders(int(names.size())));
    }
    m_db.run(insert, row);
    if (m_db.journal()) {
        // There is no stored row to start from, so the sent values are laid over a row of nulls.
        const QVariantList after = withChanges(QVariantList(m_names.size()), row);
        report(nullptr, &after);
    }
    raiseSequence(key);
}

// A sequence without a row counts as 0, since an invalid QVariant converts to 0.
double DeltaWriter::lastDrawn()
{
    return m_db.scalar(QStringLiteral("SELECT NRULTIMO FROM SEQUENCIA WHERE NMSEQUENCIA = ?"), {m_layout.key})
        .toDouble();
}

// The condition on NRULTIMO keeps the sequence from going back: at 50, key 20 leaves it at 50 and
// key 80 raises it to 80.
void DeltaWriter::raiseSequence(double key)
{
    // A key the client chose rather than drew: later draws must start above it. Each key
    // column has the sequence of its own name.
    m_db.run(QStringLiteral("UPDATE SEQUENCIA SET NRULTIMO = ? WHERE NMSEQUENCIA = ? AND NRULTIMO < ?"),
             {key, m_layout.key, key});
}

// Writes only if the stored row still equals the old values the client started from, so no other
// user's change is overwritten unseen.
void DeltaWriter::updateRow(const classlib::TRow& oldRow, const classlib::TRow& newRow)
{
    const double key = keyOf(oldRow);
    // The row is found by its old key and the UPDATE below leaves the key out, so a changed key
    // would be lost without notice.
    if (!values::sameValue(newRow.at(m_keyField), oldRow.at(m_keyField), TFieldType::Float)) {
        refuse(QStringLiteral("O número (%1) de %2 %3 não pode ser alterado. Nada foi gravado.")
                   .arg(m_layout.key, m_layout.recordName.toLower(), values::numberText(key)));
    }
    const auto stored = storedRow(key);
    if (!stored) {
        conflict(key);
    }
    // With old value 10 and new value 12, a stored 10 goes on to the UPDATE, a stored 12 is a
    // resend and returns quietly, and a stored 11 is a conflict.
    if (!sameRow(*stored, oldRow)) {
        // Holding the new values already: the resend of an update that was committed.
        if (sameRow(*stored, newRow)) {
            return;
        }
        conflict(key);
    }
    if (checkRow) {
        // Gives storedValue() the row as it was before the update while checkRow runs.
        m_current = &*stored;
        checkRow(asValues(newRow));
        m_current = nullptr;
    }
    // With no other column the SET list would be empty and the statement invalid.
    if (m_columns.size() < 2) {
        return; // the key alone, which cannot change
    }
    QString& update = m_db.statementText(QStringLiteral("update\n") + m_layout.table + m_signature);
    if (update.isEmpty()) {
        QStringList sets;
        for (int i = 0; i < m_columns.size(); ++i) {
            if (i != m_keyField) {
                sets << m_layout.columns.at(m_columns.at(i)).name + QStringLiteral(" = ?");
            }
        }
        update = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                     .arg(m_layout.table, sets.join(QStringLiteral(", ")), m_layout.key);
    }
    // Must follow the order of the SET list above: the fields in sequence without the key, then
    // the key for the WHERE.
    QVariantList binds;
    binds.reserve(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i) {
        if (i != m_keyField) {
            binds << newRow.at(i);
        }
    }
    binds << key;
    m_db.run(update, binds);
    if (m_db.journal()) {
        // The after row is worked out from the one already read, with no second SELECT.
        const QVariantList after = withChanges(*stored, newRow);
        report(&*stored, &after);
    }
}

// Deletes the row only if it still holds the values the client saw. Unlike the other two
// operations, it is not followed by written().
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
    // Reported first: the row's own audit comes before what it takes along.
    report(&*stored, nullptr);
    // Runs while the row is still stored, so what refers to it can be removed before the DELETE.
    if (beforeDelete) {
        beforeDelete(key);
    }
    // The text depends on the table alone, so the name carries no field signature.
    QString& remove = m_db.statementText(QStringLiteral("delete\n") + m_layout.table);
    if (remove.isEmpty()) {
        remove = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_layout.table, m_layout.key);
    }
    m_db.run(remove, {key});
}

} // namespace server
