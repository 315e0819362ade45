/*
 * Reads and stores Part A adjustments with their account lines and linked ledger entries, replaces
 * the standard table, looks up ledger postings and keeps Part B in step with the adjustments.
 * Reads go through select, which turns query rows into packets by column position. The three
 * change-set methods arm a DeltaWriter with checks and hooks and then let it apply the delta. Work
 * on the database sits between a Transaction and its commit, so a refusal thrown on the way never
 * reaches the commit. Rows depend on each other in the order adjustment, line, entry: parents are
 * stored first, and deletion starts from the entries. New keys come from draw.
 */
#include "LalurService.h"

#include "Audit.h"
#include "Database.h"
#include "DeltaWriter.h"
#include "EcdUpload.h"
#include "Layouts.h"
#include "PartB.h"
#include "RpcError.h"
#include "Values.h"

#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace server {

// m_upload is initialised from m_ownUpload, which works because the header declares m_ownUpload
// first. Members are initialised in declaration order, so swapping the two there would read the
// pointer before it exists.
LalurService::LalurService(Database& db)
    : m_db(db), m_ownUpload(std::make_unique<EcdUpload>()), m_upload(m_ownUpload.get())
{
}

// The upload passed in is borrowed, never deleted here, so its owner must keep it alive until
// another call of setUpload replaces it.
void LalurService::setUpload(EcdUpload* upload)
{
    m_upload = upload ? upload : m_ownUpload.get();
}

// Defined here and not in the header because the header only forward-declares EcdUpload, and
// destroying the unique_ptr needs the complete type.
LalurService::~LalurService() = default;

// Opens no transaction of its own: the piece goes with the connection to whichever upload
// setUpload chose last.
QVariant LalurService::ImportaECD(const QString& company, const QString& fileName, QString& token, const QString& piece,
                                  double last, double accept)
{
    return m_upload->piece(m_db, company, fileName, token, piece, last, accept);
}

using classlib::TDataPacket;
using classlib::TFieldDefs;
using classlib::TRow;

namespace {
// Being noreturn, it lets callers go on without a return after it: past the selector test in
// setTabelas, for instance, tax is certain to be set.
[[noreturn]] void refuse(const QString& text)
{
    throw rpc::RpcError(rpc::ServerRefusal, text);
}

// A row that hangs on another (a line on its adjustment, an entry on its line) is refused unless
// that one is stored: text names it by its number at %1, or by none when no number was sent.
void requireStored(Database& db, const TableLayout& parent, const QVariant& key, const QString& text,
                   const QString& none)
{
    // The validity test comes first, so a row sent without a parent number is refused without a
    // query. Only the layout's table and key names are built into the statement; the number itself
    // is bound.
    const bool stored =
        key.isValid()
        && db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(parent.table, parent.key), {key})
                   .toInt()
               > 0;
    if (!stored) {
        refuse(text.arg(key.isValid() ? values::numberText(key.toDouble()) : none));
    }
}

// Clears what hangs on an adjustment but leaves the adjustment row itself.
void deleteLinesOf(Database& db, double nrSeqLalurA)
{
    // The entries must go first: they are found through the lines, so with the lines already
    // deleted the subquery would be empty and no entry would be matched.
    db.run(QStringLiteral("DELETE FROM LANCCONTLALUR WHERE NRSEQCONTLALURA IN "
                          "(SELECT NRSEQCONTLALURA FROM CONTASLANCPARTEA WHERE NRSEQLALURA = ?)"),
           {nrSeqLalurA});
    db.run(QStringLiteral("DELETE FROM CONTASLANCPARTEA WHERE NRSEQLALURA = ?"), {nrSeqLalurA});
}

// Removes the entries of one line and keeps the line, so it serves both the emptying of a line and
// the step before its deletion.
void deleteEntriesOf(Database& db, double nrSeqContLalurA)
{
    db.run(QStringLiteral("DELETE FROM LANCCONTLALUR WHERE NRSEQCONTLALURA = ?"), {nrSeqContLalurA});
}

// Texts that cannot be stored are never written, so a lookup by one finds nothing; it is
// answered without asking the database, which could not take it as a value.
bool findable(std::initializer_list<QString> keys)
{
    for (const QString& key : keys) {
        if (!values::isStorable(key)) {
            return false;
        }
    }
    return true;
}

// A packet's columns read in field order, with the kinds of the fields.
TDataPacket readPacket(QSqlQuery& q, const TFieldDefs& fields)
{
    QVector<TRow> rows;
    const int n = fields.size();
    // Column i of the result becomes field i of the packet. Nothing is matched by name, so the
    // SELECT must list its columns in the order of fields, which layouts::columnList is used for.
    while (q.next()) {
        TRow row(n);
        for (int i = 0; i < n; ++i) {
            row[i] = values::fromColumn(q.value(i), fields.at(i).type);
        }
        rows.append(std::move(row));
    }
    // Ends the result once its rows are copied, so that no open cursor stays behind when the next
    // statement runs on the connection.
    q.finish();
    return TDataPacket(fields, std::move(rows));
}
} // namespace

// The sql must have been built from the same fields that are passed here; a different column list
// would put values under the wrong names.
TDataPacket LalurService::select(const TFieldDefs& fields, const QString& sql, const QVariantList& binds)
{
    return readPacket(m_db.run(sql, binds), fields);
}

QVariantList LalurService::GetLancParteA(const QString& company, double start, double end, const QString& tax)
{
    // Bad arguments are answered, not thrown: the caller tells the cases apart by the first
    // element, a text for an error and a packet for success.
    if (tax != QLatin1String("I") && tax != QLatin1String("C")) {
        return {QStringLiteral("Tributo inválido: informe \"I\" (IRPJ) ou \"C\" (CSLL)."), QVariant()};
    }
    // Days are compared without their time, so a start of 45000.9 with an end of 45000.2 is
    // accepted as the single day 45000.
    if (std::floor(start) > std::floor(end)) {
        return {QStringLiteral("A data inicial deve ser anterior ou igual à data final."), QVariant()};
    }
    // The flag is false in the methods here that only read and true in those that write.
    Transaction t(m_db, false);
    // Whole days, both bounds included.
    const TDataPacket adjustments =
        !findable({company})
            ? TDataPacket(layouts::lancParteA(), {})
            : select(
                layouts::lancParteA(),
                QStringLiteral("SELECT %1 FROM LANCPARTEA WHERE CDEMPRESA = ? AND IDTRIBUTO = ? AND DTLANCAMENT >= ? "
                               "AND DTLANCAMENT < ? ORDER BY DTLANCAMENT, CDLANCAMENT, NRSEQLALURA")
                    .arg(layouts::columnList(layouts::lancParteA())),
                {company, tax, std::floor(start), std::floor(end) + 1.0});
    // Depends on the tax alone, so it is still read when the company cannot be looked up and the
    // adjustments come back empty.
    TDataPacket table = select(layouts::tabelas(),
                               QStringLiteral("SELECT %1 FROM TABELAPADRAO WHERE IDTRIBUTO = ? ORDER BY LINHA")
                                   .arg(layouts::columnList(layouts::tabelas())),
                               {tax});
    t.commit();
    // The stored formula may be longer than the screen's table field.
    const int formulaField = table.fieldIndex(QStringLiteral("DSFORMULA"));
    const int formulaSize = table.fields().at(formulaField).size;
    // Shortens only the copy being sent, after the reads are done; the stored formula keeps its
    // full length. A null formula is left as it is.
    for (TRow& row : table.mutableRows()) {
        QVariant& formula = row[formulaField];
        if (formula.isValid() && formula.toString().size() > formulaSize) {
            formula = formula.toString().left(formulaSize);
        }
    }
    return {QVariant::fromValue(adjustments), QVariant::fromValue(table)};
}

QVariantList LalurService::getContasLancParteA(double nrSeqLalurA)
{
    Transaction t(m_db, false);
    const TDataPacket lines = select(layouts::contasLancParteA(),
                                     QStringLiteral("SELECT %1 FROM CONTASLANCPARTEA WHERE NRSEQLALURA = ? "
                                                    "ORDER BY NRSEQCONTLALURA")
                                         .arg(layouts::columnList(layouts::contasLancParteA())),
                                     {nrSeqLalurA});
    // Fetches the entries of all the adjustment's lines in one query, so the caller must match
    // them to their lines by NRSEQCONTLALURA. Both joined tables have that column, which is why
    // the selected columns carry the prefix E.
    const TDataPacket entries =
        select(layouts::lancCont(),
               QStringLiteral(
                   "SELECT %1 FROM LANCCONTLALUR E JOIN CONTASLANCPARTEA C ON C.NRSEQCONTLALURA = E.NRSEQCONTLALURA "
                   "WHERE C.NRSEQLALURA = ? ORDER BY E.DTLANCCONT, E.VRLANCAMENT, E.NRSEQLANCLALURA")
                   .arg(layouts::columnList(layouts::lancCont(), QStringLiteral("E."))),
               {nrSeqLalurA});
    t.commit();
    return {QVariant::fromValue(lines), QVariant::fromValue(entries)};
}

// Gives the higher of the last number drawn and the highest number stored, plus one. With NRULTIMO
// at 40 and a highest stored key of 57 the answer is 58; with 60 and 57 it is 61. On an empty
// table MAX is null and reads as 0, so the sequence row decides. The name in sequence is used
// twice: as the row's name in SEQUENCIA and as the key column of table.
double LalurService::draw(const QString& sequence, const QString& table)
{
    Transaction t(m_db, true);
    // The sequence row as it was, locked, and the highest number stored, in one statement: the
    // draw is seeded above the stored rows, so a number is never given twice even after a
    // restore; the row's after is known without reading it again.
    const QStringList names = m_db.columns(QStringLiteral("SEQUENCIA"));
    // One position serves both the row read below and the image given to the journal, since both
    // follow the order of names.
    const int last = int(names.indexOf(QStringLiteral("NRULTIMO")));
    // The statement text is built once and then reused through this reference. The key holds the
    // table but not the sequence, although the text contains the sequence's column, so a table
    // must always be drawn with the same sequence name.
    QString& text = m_db.statementText(QStringLiteral("draw\n") + table);
    if (text.isEmpty()) {
        text = QStringLiteral("SELECT %1, (SELECT MAX(%2) FROM %3) FROM SEQUENCIA WHERE NMSEQUENCIA = ?%4")
                   .arg(names.join(QStringLiteral(", ")), sequence, table, m_db.forUpdate());
    }
    QSqlQuery& q = m_db.run(text, {sequence});
    if (!q.next()) {
        q.finish();
        refuse(QStringLiteral("A sequência %1 não está cadastrada. Nada foi gravado.").arg(sequence));
    }
    QVariantList before;
    // Copies the whole row, not just the number, because the journal is given full before and
    // after images.
    for (qsizetype i = 0; i < names.size(); ++i) {
        before << q.value(int(i));
    }
    // The subquery's maximum is the column right after the row's own: these take positions 0 to
    // size - 1, so it sits at size.
    const double stored = q.value(int(names.size())).toDouble();
    // The values have been copied by now; the result is closed before the same row is updated.
    q.finish();
    const double next = std::max(before.at(last).toDouble(), stored) + 1.0;
    // A number a change set would refuse is never handed out.
    if (next > values::kMaxKey) {
        // kMaxKey itself can still be given; the first number beyond it is refused, before the
        // UPDATE, so the sequence row stays as it was.
        refuse(QStringLiteral("Os números de %1 se esgotaram: o último possível (%2) já foi dado. Nada foi gravado.")
                   .arg(sequence, values::numberText(values::kMaxKey)));
    }
    // The number counts as used from here on, whether or not a row is ever saved with it, so gaps
    // between stored keys are normal.
    m_db.run(QStringLiteral("UPDATE SEQUENCIA SET NRULTIMO = ? WHERE NMSEQUENCIA = ?"), {next, sequence});
    // A connection without a journal skips this. The after image is the before image with the one
    // number replaced, and it is recorded before the commit, alongside the change it describes.
    if (AuditJournal* journal = m_db.journal()) {
        QVariantList after = before;
        after[last] = next;
        journal->changed(QStringLiteral("SEQUENCIA"), names, &before, &after);
    }
    t.commit();
    return next;
}

// This and the next two methods differ only in the sequence and table they pair; a new kind of key
// needs its own pair.
double LalurService::getProximoCodigo()
{
    return draw(QStringLiteral("NRSEQLALURA"), QStringLiteral("LANCPARTEA"));
}

double LalurService::getProximoCodigoConta()
{
    return draw(QStringLiteral("NRSEQCONTLALURA"), QStringLiteral("CONTASLANCPARTEA"));
}

double LalurService::getProximoCodigoLanc()
{
    return draw(QStringLiteral("NRSEQLANCLALURA"), QStringLiteral("LANCCONTLALUR"));
}

bool LalurService::setLancamento(const classlib::TDelta& delta)
{
    // The hooks below must be in place before apply, which is what runs them. They hold references
    // to partB, so it has to live until apply returns.
    Transaction t(m_db, true);
    DeltaWriter writer(m_db, layouts::adjustments());
    PartB partB(m_db);
    // Removes the lines, their entries and the Part B movement while the adjustment is still
    // stored, because all of them are tied to it by its number.
    writer.beforeDelete = [this, &partB](double key) {
        deleteLinesOf(m_db, key);
        partB.removeMovement(key);
    };
    // The movement follows the stored row in the same transaction: no interrupted call and no
    // refused one leaves an adjustment and its movement apart.
    writer.afterWrite = [&partB](double key) { partB.updateFromAdjustment(key); };
    // An adjustment's amount is kept without sign: its kind says whether it adds or excludes.
    writer.checkRow = [](const DeltaWriter::RowValues& row) {
        // A row without the amount, or with a null one, passes, and so does zero: 150 is accepted
        // and -150 is refused.
        const QVariant amount = row.value(QStringLiteral("VRLANCAMENT"));
        if (amount.isValid() && !amount.isNull() && amount.toDouble() < 0) {
            refuse(QStringLiteral("O valor do lançamento %1 (VRLANCAMENT) é negativo (%2): o valor é gravado sem "
                                  "sinal e o tipo diz se adiciona ou exclui. Nada foi gravado.")
                       .arg(values::numberText(row.value(QStringLiteral("NRSEQLALURA")).toDouble()),
                            values::numberText(amount.toDouble())));
        }
    };
    writer.apply(delta);
    t.commit();
    return true;
}

bool LalurService::setContasLancParteA(const classlib::TDelta& delta)
{
    Transaction t(m_db, true);
    DeltaWriter writer(m_db, layouts::accountLines());
    writer.checkRow = [this, &writer](const DeltaWriter::RowValues& row) {
        // A change that does not carry the adjustment's number leaves the line where it is, so
        // there is no parent to look up.
        if (!row.contains(QStringLiteral("NRSEQLALURA"))) {
            return;
        }
        const QVariant parent = row.value(QStringLiteral("NRSEQLALURA"));
        // A stored line keeping its adjustment has it stored: the foreign key holds it there.
        const QVariant storedParent = writer.storedValue(QStringLiteral("NRSEQLALURA"));
        // Spares a query for lines that stay where they are. A line stored under adjustment 12 and
        // sent with 12 is not looked up; sent with 15, or new, it goes through requireStored.
        const bool kept = parent.isValid() && storedParent.isValid() && !storedParent.isNull()
                          && storedParent.toDouble() == parent.toDouble();
        if (!kept) {
            requireStored(m_db, layouts::adjustments(), parent,
                          QStringLiteral("A conta contábil se refere ao lançamento %1, que não está cadastrado. "
                                         "Grave o lançamento antes das contas."),
                          QStringLiteral("(vazio)"));
        }
    };
    // A line's linked entries are postings of its own account: the account stays while it has any.
    writer.checkRow = [this, &writer, parentCheck = writer.checkRow](const DeltaWriter::RowValues& row) {
        // The capture took a copy of the first check before this assignment replaced it, so
        // calling it here keeps both rules in force, the parent's first. Dropping this call would
        // silently turn the parent check off.
        parentCheck(row);
        const QString accountField = QStringLiteral("CDCONTCTBL");
        const QVariant key = row.value(QStringLiteral("NRSEQCONTLALURA"));
        if (!row.contains(accountField) || !key.isValid()) {
            return;
        }
        // The line as stored, read by the writer's own check: a new line has no entries.
        const QVariant stored = writer.storedValue(accountField);
        // Sending the same account again is not a change and passes without counting entries.
        if (!stored.isValid() || stored.toString() == row.value(accountField).toString()) {
            return;
        }
        // Counts only when the account really changes. A line moved from account 3.01 to 3.02 is
        // accepted with no entries and refused with two, and the message reports that number.
        const int entries =
            m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM LANCCONTLALUR WHERE NRSEQCONTLALURA = ?"), {key}).toInt();
        if (entries > 0) {
            refuse(QStringLiteral("A conta contábil %1 tem %2 lançamento(s) contábil(is) vinculado(s) e não pode ser "
                                  "trocada por %3. Exclua os lançamentos vinculados antes de trocar a conta. "
                                  "Nada foi gravado.")
                       .arg(stored.toString())
                       .arg(entries)
                       .arg(row.value(accountField).toString()));
        }
    };
    // The line's entries go before the line itself, so that none is left pointing at a deleted
    // line.
    writer.beforeDelete = [this](double key) { deleteEntriesOf(m_db, key); };
    writer.apply(delta);
    t.commit();
    return true;
}

bool LalurService::setLancConta(const classlib::TDelta& delta)
{
    Transaction t(m_db, true);
    DeltaWriter writer(m_db, layouts::linkedEntries());
    writer.checkRow = [this](const DeltaWriter::RowValues& row) {
        if (!row.contains(QStringLiteral("NRSEQCONTLALURA"))) {
            return;
        }
        // The three tests below build on each other: the line must exist, the entry must name the
        // line's account, and the ledger must not hold the posting under another account.
        const QVariant parent = row.value(QStringLiteral("NRSEQCONTLALURA"));
        // The line's account, read once: no row, no line.
        const QVariant lineAccount =
            parent.isValid() ? m_db.scalar(
                QStringLiteral("SELECT CDCONTCTBL FROM CONTASLANCPARTEA WHERE NRSEQCONTLALURA = ?"), {parent})
                             : QVariant();
        if (!lineAccount.isValid()) {
            refuse(QStringLiteral("O lançamento contábil se refere à conta %1, que não está cadastrada. "
                                  "Grave a conta contábil antes dos lançamentos.")
                       .arg(parent.isValid() ? values::numberText(parent.toDouble()) : QStringLiteral("(vazia)")));
        }
        // The entry names the account of its line: the posting it links is one of that account.
        const QString account = lineAccount.toString();
        // A row sent without CDCONTCTBL reads as an empty text here and is refused like any other
        // mismatch with the line's account.
        const QString sent = row.value(QStringLiteral("CDCONTCTBL")).toString();
        if (sent != account) {
            refuse(QStringLiteral("O lançamento contábil vinculado deve trazer a conta %1 da sua conta contábil "
                                  "(CDCONTCTBL); veio \"%2\". Nada foi gravado.")
                       .arg(account, sent));
        }
        // ... and the ledger books that posting on the same account.
        const QVariant number = row.value(QStringLiteral("NRLANCCONT"));
        const QVariant item = row.value(QStringLiteral("NRSEQLANC"));
        // The posting is identified by company, number and item together. When the ledger has no
        // such posting there is no account to compare and the entry passes; for a line on account
        // 4.1, a posting booked on 4.2 is refused.
        const QVariant booked =
            m_db.scalar(QStringLiteral("SELECT CDCONTCTBL FROM LANCCONTABIL WHERE CDEMPRESA = ? AND NRLANCCONT = ? "
                                       "AND NRSEQLANC = ?"),
                        {row.value(QStringLiteral("CDEMPRESA")), number, item});
        if (booked.isValid() && booked.toString() != account) {
            refuse(QStringLiteral("O lançamento contábil %1, partida %2, é um lançamento da conta %3 no razão, não da "
                                  "conta %4 da sua conta contábil. Nada foi gravado.")
                       .arg(number.toString(), item.toString(), booked.toString(), account));
        }
    };
    writer.apply(delta);
    t.commit();
    return true;
}

// Deletes the lines and entries of the adjustment, but neither the adjustment row nor its Part B
// movement; those go through setLancamento. A number without lines deletes nothing and still
// answers true.
bool LalurService::ExcluiLancLalur(double nrSeqLalurA)
{
    Transaction t(m_db, true);
    deleteLinesOf(m_db, nrSeqLalurA);
    t.commit();
    return true;
}

// The line stays stored; a line without entries gives the same true.
bool LalurService::ExcluiLancamentosConta(double nrSeqContLalurA)
{
    Transaction t(m_db, true);
    deleteEntriesOf(m_db, nrSeqContLalurA);
    t.commit();
    return true;
}

// Replaces the whole table of one tax and leaves the other tax's rows alone. The columns are
// checked before the transaction opens, the cells while the rows are written.
bool LalurService::setTabelas(const TDataPacket& table, const QString& selector)
{
    QString tax;
    if (selector == QLatin1String("0")) {
        tax = QStringLiteral("I");
    } else if (selector == QLatin1String("1")) {
        tax = QStringLiteral("C");
    } else {
        refuse(QStringLiteral("Tipo de tabela inválido: informe \"0\" (M300A) ou \"1\" (M350A)."));
    }
    const TFieldDefs& wanted = layouts::tabelaImportada();
    // Holds, for each expected field, its column in the table sent, so the sender may order the
    // columns freely.
    QVector<int> source;
    for (const auto& def : wanted) {
        const int i = table.fieldIndex(def.name);
        if (i < 0 || table.fields().at(i).type != classlib::TFieldType::String) {
            refuse(QStringLiteral("A tabela enviada não tem o campo de texto %1. Nada foi gravado.").arg(def.name));
        }
        source << i;
    }
    // The loop above made sure that no expected column is missing; this one refuses extra ones, so
    // that no data sent is dropped without notice. Names are compared without regard to case.
    for (const auto& def : table.fields()) {
        bool known = false;
        for (const auto& w : wanted) {
            known = known || w.name.compare(def.name, Qt::CaseInsensitive) == 0;
        }
        if (!known) {
            refuse(QStringLiteral("Campo desconhecido \"%1\" na tabela enviada. Nada foi gravado.").arg(def.name));
        }
    }
    // The two extra placeholders are for IDTRIBUTO and LINHA, so the values must be bound in the
    // order tax, line number, then the expected fields.
    const QString insert = QStringLiteral("INSERT INTO TABELAPADRAO (IDTRIBUTO, LINHA, %1) VALUES (%2)")
                               .arg(layouts::columnList(wanted), layouts::placeholders(wanted.size() + 2));
    Transaction t(m_db, true);
    // The old rows go before the new ones are checked, which holds because both happen in one
    // transaction: a refusal at row 7 never reaches the commit and the old table stays. A table
    // sent without rows leaves the tax with none.
    m_db.run(QStringLiteral("DELETE FROM TABELAPADRAO WHERE IDTRIBUTO = ?"), {tax});
    int line = 0;
    for (const TRow& row : table.rows()) {
        ++line;
        QVariantList binds{tax, double(line)};
        for (int k = 0; k < wanted.size(); ++k) {
            // A row shorter than the field list counts as having null in the missing columns.
            const QVariant v = source.at(k) < row.size() ? row.at(source.at(k)) : QVariant();
            if (v.isValid() && !v.isNull() && !values::isText(v)) {
                refuse(QStringLiteral("Linha %1 da tabela: o campo %2 deve ser um texto. Nada foi gravado.")
                           .arg(line)
                           .arg(wanted.at(k).name));
            }
            if (v.isValid() && !values::isStorable(v.toString())) {
                refuse(QStringLiteral("Linha %1 da tabela: o campo %2 contém um caractere que não pode ser gravado "
                                      "(caractere nulo ou inválido). Nada foi gravado.")
                           .arg(line)
                           .arg(wanted.at(k).name));
            }
            // Runs after the kind and character checks, so the value is known to be storable text.
            // With a size of 10, a text of 10 characters passes and one of 11 is refused.
            if (v.isValid() && v.toString().size() > wanted.at(k).size) {
                refuse(QStringLiteral("Linha %1 da tabela: o campo %2 aceita até %3 caracteres. Nada foi gravado.")
                           .arg(line)
                           .arg(wanted.at(k).name)
                           .arg(wanted.at(k).size));
            }
            // Null values pass the checks above and are bound as they are, which keeps the number
            // of values equal to the number of placeholders.
            binds << v;
        }
        m_db.run(insert, binds);
    }
    t.commit();
    return true;
}

TDataPacket LalurService::getLancContAut(const QString& company, const QString& account, double start, double end)
{
    if (!findable({company, account})) {
        return TDataPacket(layouts::replicacao(), {});
    }
    Transaction t(m_db, false);
    TDataPacket p =
        select(layouts::replicacao(),
               QStringLiteral("SELECT %1 FROM LANCCONTABIL WHERE CDEMPRESA = ? AND CDCONTCTBL = ? "
                              "AND DTLANCCONT >= ? AND DTLANCCONT < ? ORDER BY DTLANCCONT, NRLANCCONT, NRSEQLANC")
                   .arg(layouts::columnList(layouts::replicacao())),
               {company, account, std::floor(start), std::floor(end) + 1.0});
    t.commit();
    return p;
}

// Covers the single day that date falls in, whatever its time, which is why the order needs only
// the number and item.
TDataPacket LalurService::getPesqLancCont(const QString& company, double date, const QString& account)
{
    if (!findable({company, account})) {
        return TDataPacket(layouts::pesquisaLancCont(), {});
    }
    Transaction t(m_db, false);
    TDataPacket p = select(layouts::pesquisaLancCont(),
                           QStringLiteral("SELECT %1 FROM LANCCONTABIL WHERE CDEMPRESA = ? AND CDCONTCTBL = ? "
                                          "AND DTLANCCONT >= ? AND DTLANCCONT < ? ORDER BY NRLANCCONT, NRSEQLANC")
                               .arg(layouts::columnList(layouts::pesquisaLancCont())),
                           {company, account, std::floor(date), std::floor(date) + 1.0});
    t.commit();
    return p;
}

bool LalurService::ValidaLancCont(const QString& company, const QString& number, const QString& item)
{
    // A text that cannot be stored cannot name a posting, so the answer is a plain false, not an
    // error.
    if (!findable({company, number, item})) {
        return false;
    }
    Transaction t(m_db, false);
    const bool found = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM LANCCONTABIL WHERE CDEMPRESA = ? "
                                                  "AND NRLANCCONT = ? AND NRSEQLANC = ?"),
                                   {company, number, item})
                           .toInt()
                       > 0;
    t.commit();
    return found;
}

// Repeats, for one stored adjustment, the update setLancamento already runs after writing a row.
// It works from the stored values, so the adjustment must be saved first.
bool LalurService::AtualizaParteB(const QString& company, double nrSeqLalurA)
{
    Transaction t(m_db, true);
    const QVariant owner =
        m_db.scalar(QStringLiteral("SELECT CDEMPRESA FROM LANCPARTEA WHERE NRSEQLALURA = ?"), {nrSeqLalurA});
    // An adjustment that is not stored has no owner to compare, so the refusal applies only to one
    // stored under another company.
    if (owner.isValid() && owner.toString() != company) {
        refuse(
            QStringLiteral("O lançamento %1 não pertence à empresa %2.").arg(values::numberText(nrSeqLalurA), company));
    }
    PartB(m_db).updateFromAdjustment(nrSeqLalurA);
    t.commit();
    return true;
}

bool LalurService::ApagaParteB(const QString& company, double nrSeqLalurA)
{
    Transaction t(m_db, true);
    // The company is read from the movement, not from the adjustment as in AtualizaParteB, because
    // the adjustment may already be deleted while its movement remains.
    const QVariant owner =
        m_db.scalar(QStringLiteral("SELECT CDEMPRESA FROM MOVPARTEB WHERE NRSEQLALURA = ?"), {nrSeqLalurA});
    if (owner.isValid() && owner.toString() != company) {
        refuse(
            QStringLiteral("O lançamento %1 não pertence à empresa %2.").arg(values::numberText(nrSeqLalurA), company));
    }
    // Erased once the stored adjustment no longer feeds Part B (saved as 2 or 4, or deleted);
    // one still stored as 1 or 3 keeps it, since its deletion may yet be refused and the
    // deletion removes the movement with the row.
    PartB(m_db).updateFromAdjustment(nrSeqLalurA);
    t.commit();
    return true;
}

// Uses only the company and the account; the adjustment number and the flag are unnamed and have
// no effect. The account is not changed, although it is taken by reference.
bool LalurService::AtualizaSaldoParteB(const QString& company, double, const QString&, QString& account)
{
    Transaction t(m_db, true);
    const QString code = account.trimmed();
    // The code is trimmed before use. A blank one, or a key that cannot be stored, recomputes
    // nothing and the call still answers true.
    if (!code.isEmpty() && findable({company, code})) {
        PartB(m_db).recomputeAccount(company, code);
    }
    t.commit();
    return true;
}

} // namespace server
