/*
 * Turns the lines of an ECD into structured records for a sink, checking each line before its
 * values are used. read() is the loop: it counts a line under its type and block, checks its
 * number of fields, then hands it to a handler for that type. Handlers share state, because a
 * child line takes its context from the parent read before it: I051 from I050, I155 from I150,
 * I250 from I200, I355 from I350. 0000 must come first and I010 fixes the layout, so the sink's
 * begin() comes before any account, balance or entry. An entry is held until a later record closes
 * it, and the claims of 9900 wait for the end of the file.
 */
#include "EcdReader.h"

#include "EcdError.h"
#include "LineSource.h"

#include <QSet>
#include <algorithm>

namespace ecd {

namespace {

// Amounts the server keeps exactly in a double (cents of |v| < 10^13).
constexpr Cents kMaxCents = Cents(1000000000000000LL);

// Types of the ECD's records (blocks 0, C, I, J, K, 9): anything else is counted as unknown.
const QSet<QString>& knownTypes()
{
    // Built on the first call and shared by later ones. A type missing here is counted but never
    // reaches a handler, so a new handler needs its type in this list as well.
    static const QSet<QString> types = [] {
        QSet<QString> t;
        for (const char* r :
             {"0000", "0001", "0007", "0020", "0035", "0150", "0180", "0990", "C001", "C040", "C050", "C051", "C052",
              "C150", "C155", "C600", "C650", "C990", "I001", "I010", "I012", "I015", "I020", "I030", "I050", "I051",
              "I052", "I053", "I075", "I100", "I150", "I151", "I155", "I157", "I200", "I250", "I300", "I310", "I350",
              "I355", "I500", "I510", "I550", "I555", "I990", "J001", "J005", "J100", "J150", "J200", "J210", "J215",
              "J800", "J801", "J900", "J930", "J932", "J935", "J990", "K001", "K030", "K100", "K110", "K115", "K200",
              "K210", "K300", "K310", "K315", "K990", "9001", "9900", "9990", "9999"}) {
            t.insert(QString::fromLatin1(r));
        }
        return t;
    }();
    return types;
}

// Splits on the pipe and drops only the first and last token, so trailing empty fields stay.
QStringList splitRecord(const QString& line)
{
    // "|I200|1||" splits into "", "I200", "1", "", "" and leaves I200, 1 and an empty field. Both
    // removals need at least two tokens, which read() ensures by refusing a line shorter than two
    // characters.
    QStringList parts = line.split(QLatin1Char('|'));
    parts.removeFirst();
    parts.removeLast();
    return parts;
}

// Expects c to be zero or more, as amount() and sums of its results are. The cents are padded to
// two digits: 123405 gives "1234,05".
QString money(Cents c)
{
    return QStringLiteral("%1,%2").arg(c / 100).arg(c % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

// The handlers index their fields without checking, relying on read() having compared the line
// with this count. A type that gets a handler therefore needs a row whose counts cover the highest
// index it reads.
int EcdReader::fieldCount(const QString& record, int layout)
{
    // Layouts 1 to 9 become columns 0 to 8, and a value outside that range is clamped to the
    // nearest one. For I200, layout 6 reads column 5 and gives 5 fields, while layout 7 reads
    // column 6 and gives 6.
    const int i = qBound(1, layout, 9) - 1;
    static const QHash<QString, QVector<int>> table = {
        {QStringLiteral("0000"), {11, 17, 19, 20, 20, 20, 20, 23, 23}},
        {QStringLiteral("I030"), {11, 14, 12, 12, 12, 12, 12, 12, 12}},
        {QStringLiteral("I050"), {8, 8, 8, 8, 8, 8, 8, 8, 8}},
        {QStringLiteral("I051"), {4, 4, 4, 4, 4, 4, 4, 3, 3}},
        {QStringLiteral("I155"), {9, 9, 9, 9, 9, 9, 9, 9, 9}},
        {QStringLiteral("I250"), {9, 9, 9, 9, 9, 9, 9, 9, 9}},
        {QStringLiteral("I200"), {5, 5, 5, 5, 5, 5, 6, 6, 6}},
        {QStringLiteral("I355"), {5, 5, 5, 5, 5, 5, 5, 5, 5}},
        // Records whose layout never changed.
        {QStringLiteral("I010"), {3, 3, 3, 3, 3, 3, 3, 3, 3}},
        {QStringLiteral("I075"), {3, 3, 3, 3, 3, 3, 3, 3, 3}},
        {QStringLiteral("I150"), {3, 3, 3, 3, 3, 3, 3, 3, 3}},
        {QStringLiteral("I350"), {2, 2, 2, 2, 2, 2, 2, 2, 2}},
        {QStringLiteral("9900"), {3, 3, 3, 3, 3, 3, 3, 3, 3}},
    };
    const auto it = table.constFind(record);
    if (it == table.constEnd()) {
        // Closing records carry just their type and a count, which is what counts() reads.
        if (record.endsWith(QLatin1String("990")) || record == QLatin1String("9999")) {
            return 2;
        }
        return 0;
    }
    return it->at(i);
}

EcdReader::EcdReader(QIODevice& device, EcdSink& sink) : m_device(device), m_sink(sink) {}

EcdReader::~EcdReader()
{
    // Null when read() never ran, which delete accepts. LineSource is only forward declared in the
    // header, so this has to stay where its full type is known.
    delete m_lines;
}

// Blames the line being read. Checks that find the fault in an earlier line, such as an entry's
// total or the size of 0000, throw EcdError themselves with that line's number.
void EcdReader::refuse(const QString& reason) const
{
    throw EcdError(m_line, reason);
}

namespace {
// What a 9900 record says, kept with its own line number so that a mismatch found after the loop
// can still point at it.
struct CountClaim {
    qint64 line;
    QString type;
    qint64 count;
};
} // namespace

// Counters, flags and the chart are not reset here, so a reader serves for one file. The loop ends
// at 9999, and lines after it are not read.
Tally EcdReader::read()
{
    delete m_lines;
    m_lines = new LineSource(m_device);
    QVector<CountClaim> claims;
    QString text;
    qint64 nextProgress = 0;
    // The two pointers lead into m_perType and m_perBlock, so dropping a slot loses no count: the
    // next line of that type finds the same totals again. A null count marks a slot not yet used.
    struct TypeInfo {
        QString type;
        bool begun = false;
        bool known = false;
        int needed = 0;
        qint64* count = nullptr;
        qint64* blockCount = nullptr;
    } recent[4];
    int nextSlot = 0;
    while (!m_done && m_lines->next(text)) {
        m_line = m_lines->lineNumber();
        // Starts at 0, so the first line reports at once. After that a report waits for 256 KiB
        // more to be read.
        if (m_lines->bytesRead() >= nextProgress) {
            m_sink.progress(m_lines->bytesRead());
            nextProgress = m_lines->bytesRead() + 256 * 1024;
        }
        if (text.isEmpty() || !text.startsWith(QLatin1Char('|')) || !text.endsWith(QLatin1Char('|'))
            || text.size() < 2) {
            // Same fault as below, but on the first line it most likely means a wrong file, so the
            // message says that instead.
            if (m_line == 1) {
                refuse(QStringLiteral("o arquivo não é uma Escrituração Contábil Digital (ECD): falta o registro "
                                      "0000 na primeira linha."));
            }
            refuse(QStringLiteral("a linha não é um registro: deve começar e terminar com \"|\"."));
        }
        const QStringList fields = splitRecord(text);
        const QString type = fields.value(0);
        if (m_line == 1 && type != QLatin1String("0000")) {
            refuse(QStringLiteral("o arquivo não é uma Escrituração Contábil Digital (ECD): falta o registro 0000 "
                                  "na primeira linha."));
        }
        // A ledger alternates I200 and I250: what is known of a type is kept for the last few
        // types seen, not looked up once per line.
        TypeInfo* info = nullptr;
        // m_begun is part of the key because the field count depends on the layout. A slot filled
        // before I010 was computed for layout 9 and must not be used once the real layout is
        // known.
        for (TypeInfo& t : recent) {
            if (t.count && t.begun == m_begun && t.type == type) {
                info = &t;
                break;
            }
        }
        // The slots are replaced in turn, the one filled longest ago first. An empty type, from
        // the line "||", is counted under a null QChar because it has no first character.
        if (!info) {
            info = &recent[nextSlot];
            nextSlot = (nextSlot + 1) % int(std::size(recent));
            *info = TypeInfo{type,
                             m_begun,
                             knownTypes().contains(type),
                             fieldCount(type, m_begun ? m_header.layout : 9),
                             &m_perType[type],
                             &m_perBlock[type.isEmpty() ? QChar() : type.at(0)]};
        }
        // Counted before any other step, so an x990 record includes itself in its block and
        // unknown types also count towards the totals that x990 and 9900 claim.
        ++*info->count;
        ++*info->blockCount;
        if (!info->known) {
            // Skips flushEntry() too, so an unknown record between an I200 and its I250 lines does
            // not close the entry.
            ++m_tally.unknownRecords;
            continue;
        }
        const int layout = m_begun ? m_header.layout : 9;
        const int needed = info->needed;
        // 0000 is left out because its size depends on the layout, which is only known at I010.
        // header0000() checks the minimum and i010() does the rest.
        if (needed > 0 && type != QLatin1String("0000")) {
            if (fields.size() < needed) {
                refuse(QStringLiteral("o registro %1 tem %2 campos; o leiaute %3 pede %4.")
                           .arg(type)
                           .arg(fields.size())
                           .arg(layout)
                           .arg(needed));
            }
            if (fields.size() > needed) {
                ++m_tally.extraFields;
            }
        }
        // Any other known record ends the open entry. This must come before the handler runs,
        // since i200() overwrites m_entry.
        if (type != QLatin1String("I250")) {
            flushEntry();
        }
        // Only noted here, because lines of the claimed types may still follow, 9900 itself among
        // them.
        if (type == QLatin1String("9900")) {
            claims.append({m_line, fields.at(1), whole(fields.at(2), "QTD_REG_BLC")});
        } else if (type.endsWith(QLatin1String("990")) || type == QLatin1String("9999")) {
            counts(fields);
        } else {
            record(fields);
        }
    }
    // Reached with an entry still open when the file breaks off after an I200 or I250. Its totals
    // are checked before the missing 9999 is reported.
    flushEntry();
    // A first line other than 0000 is refused inside the loop, so this means that no line was
    // read. m_line is still 0 then, hence the fixed 1.
    if (!m_have0000) {
        throw EcdError(1, QStringLiteral("o arquivo está vazio: não é uma Escrituração Contábil Digital (ECD)."));
    }
    if (!m_begun) {
        throw EcdError(m_line, QStringLiteral("o arquivo não é uma Escrituração Contábil Digital (ECD): falta o "
                                              "registro I010."));
    }
    if (!m_done) {
        throw EcdError(m_line, QStringLiteral("o arquivo termina sem o registro 9999 (está incompleto)."));
    }
    // A type that never occurred counts as 0, so a claim of 0 for it passes. Types present in the
    // file but not named by any 9900 are not compared.
    for (const CountClaim& c : claims) {
        const qint64 found = m_perType.value(c.type);
        if (found != c.count) {
            throw EcdError(c.line, QStringLiteral("o registro 9900 informa %1 registros %2, mas o arquivo tem %3.")
                                       .arg(c.count)
                                       .arg(c.type)
                                       .arg(found));
        }
    }
    m_sink.progress(m_lines->bytesRead());
    m_tally.lines = m_line;
    if (m_tally.unknownRecords > 0) {
        m_tally.warnings
            << QStringLiteral("%1 registros de tipo desconhecido foram ignorados.").arg(m_tally.unknownRecords);
    }
    if (m_tally.extraFields > 0) {
        m_tally.warnings
            << QStringLiteral("%1 registros com campos além do leiaute foram lidos sem eles.").arg(m_tally.extraFields);
    }
    return m_tally;
}

void EcdReader::counts(const QStringList& f)
{
    const QString type = f.at(0);
    const qint64 claimed = whole(f.at(1), type == QLatin1String("9999") ? "QTD_LIN" : "QTD_LIN do bloco");
    if (type == QLatin1String("9999")) {
        // The claim includes the 9999 line itself, so it must equal the current line number.
        // Setting m_done stops the loop and tells read() that the file is complete.
        if (claimed != m_line) {
            refuse(QStringLiteral("o registro 9999 informa %1 linhas, mas o arquivo tem %2.").arg(claimed).arg(m_line));
        }
        m_done = true;
        return;
    }
    const QChar block = type.at(0);
    const qint64 found = m_perBlock.value(block);
    if (claimed != found) {
        refuse(QStringLiteral("o registro %1 informa %2 linhas no bloco %3, mas o bloco tem %4.")
                   .arg(type)
                   .arg(claimed)
                   .arg(block)
                   .arg(found));
    }
}

void EcdReader::requireBooks(const QString& record)
{
    if (!m_begun) {
        refuse(QStringLiteral("o registro %1 aparece antes do registro I010.").arg(record));
    }
}

// Known types without a branch, such as I030, end here: they were counted and, where fieldCount()
// has a row, checked for size, but nothing goes to the sink.
void EcdReader::record(const QStringList& f)
{
    const QString& type = f.at(0);
    if (type == QLatin1String("I250")) {
        i250(f);
    } else if (type == QLatin1String("I200")) {
        i200(f);
    } else if (type == QLatin1String("0000")) {
        header0000(f);
    } else if (type == QLatin1String("I010")) {
        i010(f);
    } else if (type == QLatin1String("I050")) {
        i050(f);
    } else if (type == QLatin1String("I051")) {
        i051(f);
    } else if (type == QLatin1String("I075")) {
        i075(f);
    } else if (type == QLatin1String("I150")) {
        i150(f);
    } else if (type == QLatin1String("I155")) {
        i155(f);
    } else if (type == QLatin1String("I200")) {
        i200(f);
    } else if (type == QLatin1String("I250")) {
        i250(f);
    } else if (type == QLatin1String("I350")) {
        i350(f);
    } else if (type == QLatin1String("I355")) {
        i355(f);
    }
}

// "31122023" becomes 31 December 2023. An empty text, a wrong length or a day that does not exist,
// such as "30022023", leaves d invalid and is refused. The test below 128 is needed because
// isDigit() also accepts digits of other scripts.
QDate EcdReader::date(const QString& text, const char* field) const
{
    QDate d;
    if (text.size() == 8) {
        bool ok = true;
        for (const QChar c : text) {
            ok = ok && c.isDigit() && c.unicode() < 128;
        }
        if (ok) {
            d = QDate(text.mid(4, 4).toInt(), text.mid(2, 2).toInt(), text.left(2).toInt());
        }
    }
    if (!d.isValid()) {
        refuse(QStringLiteral("a data \"%1\" do campo %2 não é uma data ddmmaaaa válida.")
                   .arg(text, QLatin1String(field)));
    }
    return d;
}

// Both ends of the period are allowed. It compares with the dates from 0000, so that record must
// have been read before.
QDate EcdReader::periodDate(const QString& text, const char* field) const
{
    const QDate d = date(text, field);
    if (d < m_header.start || d > m_header.end) {
        refuse(QStringLiteral("a data %1 do campo %2 está fora do período do arquivo (%3 a %4).")
                   .arg(d.toString(QStringLiteral("dd/MM/yyyy")), QLatin1String(field),
                        m_header.start.toString(QStringLiteral("dd/MM/yyyy")),
                        m_header.end.toString(QStringLiteral("dd/MM/yyyy"))));
    }
    return d;
}

// Works in whole cents to keep sums exact: "1234,5" gives 123400 + 50 = 123450 and "1234,56" gives
// 123456. "12," is refused since a comma needs decimals, and a second comma fails the digit test
// or the length limit.
Cents EcdReader::amount(const QString& text, const char* field) const
{
    // Digits, then optionally a comma and one or two decimals; no sign, no thousands separator.
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    const QString units = comma < 0 ? text : text.left(comma);
    const QString decimals = comma < 0 ? QString() : text.mid(comma + 1);
    bool ok = !units.isEmpty() && units.size() <= 17 && decimals.size() <= 2 && (comma < 0 || !decimals.isEmpty());
    for (const QChar c : units + decimals) {
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    }
    if (!ok) {
        refuse(QStringLiteral("o valor \"%1\" do campo %2 não é um número válido (use vírgula decimal, sem sinal "
                              "nem separador de milhar).")
                   .arg(text, QLatin1String(field)));
    }
    Cents c = units.toLongLong() * 100;
    if (decimals.size() == 1) {
        c += decimals.toLongLong() * 10;
    } else if (decimals.size() == 2) {
        c += decimals.toLongLong();
    }
    // 9999999999999,99 is 999999999999999 cents and passes; 10000000000000 reaches the limit and
    // is refused.
    if (c >= kMaxCents) {
        refuse(QStringLiteral("o valor %1 do campo %2 passa do limite de 9.999.999.999.999,99.")
                   .arg(text, QLatin1String(field)));
    }
    return c;
}

QChar EcdReader::side(const QString& text, const char* field) const
{
    if (text != QLatin1String("D") && text != QLatin1String("C")) {
        refuse(QStringLiteral("o indicador \"%1\" do campo %2 deve ser D ou C.").arg(text, QLatin1String(field)));
    }
    return text.at(0);
}

qint64 EcdReader::whole(const QString& text, const char* field) const
{
    // Eighteen digits fit in a qint64, so the conversion below cannot overflow.
    bool ok = !text.isEmpty() && text.size() <= 18;
    for (const QChar c : text) {
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    }
    if (!ok) {
        refuse(QStringLiteral("o campo %1 (\"%2\") não é um número inteiro válido.").arg(QLatin1String(field), text));
    }
    return text.toLongLong();
}

void EcdReader::header0000(const QStringList& f)
{
    if (m_have0000) {
        refuse(QStringLiteral("registro 0000 repetido."));
    }
    // Eleven is the smallest size of any layout, enough for the fields read here.
    if (f.size() < 11) {
        refuse(QStringLiteral("o registro 0000 tem %1 campos; o leiaute 1 pede 11.").arg(f.size()));
    }
    if (f.at(1) != QLatin1String("LECD")) {
        refuse(QStringLiteral("o arquivo não é uma Escrituração Contábil Digital (ECD): o registro 0000 não "
                              "começa por LECD."));
    }
    m_have0000 = true;
    // Kept with its line number until i010() knows the layout and can check the size again.
    m_0000 = f;
    m_0000Line = m_line;
    m_header.start = date(f.at(2), "DT_INI");
    m_header.end = date(f.at(3), "DT_FIN");
    if (m_header.end < m_header.start) {
        refuse(QStringLiteral("o período do arquivo termina (DT_FIN) antes de começar (DT_INI)."));
    }
    m_header.name = f.at(4).trimmed();
    m_header.cnpj = f.at(5).trimmed();
    // Only the length and the digits are tested, not the check digits.
    if (m_header.cnpj.size() != 14 || !std::all_of(m_header.cnpj.cbegin(), m_header.cnpj.cend(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        })) {
        refuse(QStringLiteral("o CNPJ \"%1\" do registro 0000 deve ter 14 dígitos.").arg(m_header.cnpj));
    }
}

void EcdReader::i010(const QStringList& f)
{
    if (!m_have0000) {
        refuse(QStringLiteral("o registro I010 aparece antes do registro 0000."));
    }
    if (m_begun) {
        refuse(QStringLiteral("registro I010 repetido."));
    }
    static const QStringList books = {QStringLiteral("G"), QStringLiteral("R"), QStringLiteral("A"),
                                      QStringLiteral("B"), QStringLiteral("Z")};
    if (!books.contains(f.at(1))) {
        refuse(QStringLiteral("o tipo de escrituração \"%1\" (IND_ESC) deve ser G, R, A, B ou Z.").arg(f.at(1)));
    }
    const QString version = f.at(2);
    int layout = 0;
    // "9.00" gives 9. "10.00" has five characters and "1.01" another ending, so layout stays 0 and
    // both are refused.
    if (version.size() == 4 && version.at(0) >= QLatin1Char('1') && version.at(0) <= QLatin1Char('9')
        && version.mid(1) == QLatin1String(".00")) {
        layout = version.at(0).unicode() - '0';
    }
    if (layout == 0) {
        refuse(
            QStringLiteral("a versão do leiaute \"%1\" (COD_VER_LC) não é uma das versões 1.00 a 9.00.").arg(version));
    }
    // A 0000 with 20 fields is refused at its own line under version 9.00, which needs 23. Under
    // 1.00, which needs 11, it passes and counts as having extra fields.
    const int needed = fieldCount(QStringLiteral("0000"), layout);
    if (m_0000.size() < needed) {
        throw EcdError(m_0000Line, QStringLiteral("o registro 0000 tem %1 campos; o leiaute %2 pede %3.")
                                       .arg(m_0000.size())
                                       .arg(layout)
                                       .arg(needed));
    }
    if (m_0000.size() > needed) {
        ++m_tally.extraFields;
    }
    m_header.bookType = f.at(1);
    m_header.layout = layout;
    // Set after the layout, because from the next line on read() uses m_header.layout for its
    // checks.
    m_begun = true;
    m_sink.begin(m_header);
}

void EcdReader::i050(const QStringList& f)
{
    requireBooks(f.at(0));
    Account a;
    a.line = m_line;
    // Checked only as a date, not against the file's period, so an account may have changed before
    // it.
    a.changed = date(f.at(1), "DT_ALT");
    a.nature = f.at(2);
    static const QStringList natures = {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"),
                                        QStringLiteral("04"), QStringLiteral("05"), QStringLiteral("09")};
    if (!natures.contains(a.nature)) {
        refuse(QStringLiteral("a natureza \"%1\" (COD_NAT) da conta não é 01, 02, 03, 04, 05 ou 09.").arg(a.nature));
    }
    if (f.at(3) != QLatin1String("S") && f.at(3) != QLatin1String("A")) {
        refuse(QStringLiteral("o indicador \"%1\" (IND_CTA) deve ser S ou A.").arg(f.at(3)));
    }
    a.analytic = f.at(3) == QLatin1String("A");
    a.level = int(whole(f.at(4), "NIVEL"));
    a.code = f.at(5);
    a.parent = f.at(6);
    a.name = f.at(7);
    if (a.code.isEmpty()) {
        refuse(QStringLiteral("a conta não tem código (COD_CTA)."));
    }
    // Synthetic accounts go into the chart as well, so a code must be unique across both kinds.
    // The parent code is passed on without being looked up.
    if (m_analytic.contains(a.code)) {
        refuse(QStringLiteral("a conta %1 está repetida no plano de contas (I050).").arg(a.code));
    }
    m_analytic.insert(a.code, a.analytic);
    m_lastAccount = a.code;
    m_lastAnalytic = a.analytic;
    m_sink.account(a);
}

void EcdReader::i051(const QStringList& f)
{
    if (m_lastAccount.isEmpty()) {
        refuse(QStringLiteral("o registro I051 não está abaixo de uma conta (I050)."));
    }
    Referential r;
    r.line = m_line;
    r.account = m_lastAccount;
    // Up to layout 7 a field stands before the cost centre. From layout 8 it is gone and the other
    // two move one place left, matching the change from 4 to 3 in fieldCount().
    if (m_header.layout <= 7) {
        r.costCentre = f.at(2);
        r.referential = f.at(3);
    } else {
        r.costCentre = f.at(1);
        r.referential = f.at(2);
    }
    m_sink.referential(r);
}

void EcdReader::i075(const QStringList& f)
{
    // A repeated code replaces the earlier text. Lines already read keep the text they were given,
    // as i250() resolves it at once.
    m_histories.insert(f.at(1), f.at(2));
}

void EcdReader::i150(const QStringList& f)
{
    requireBooks(f.at(0));
    // Every I155 that follows takes this period, until the next I150.
    m_balanceStart = periodDate(f.at(1), "DT_INI");
    m_balanceEnd = periodDate(f.at(2), "DT_FIN");
    if (m_balanceEnd < m_balanceStart) {
        refuse(QStringLiteral("o período de saldos termina (DT_FIN) antes de começar (DT_INI)."));
    }
    m_haveI150 = true;
}

namespace {
// The chart holds only the I050 records read so far, so an account must be declared before it is
// used. analytic is true just for entry lines; balances may name synthetic accounts too.
void requireAccount(const QHash<QString, bool>& chart, const QString& code, const EcdReader* reader, qint64 line,
                    bool analytic)
{
    const auto it = chart.constFind(code);
    if (it == chart.constEnd()) {
        throw EcdError(line, QStringLiteral("a conta %1 não consta do plano de contas (I050).").arg(code));
    }
    if (analytic && !*it) {
        throw EcdError(line, QStringLiteral("a conta %1 não é analítica no plano de contas (I050); só contas "
                                            "analíticas recebem partidas.")
                                 .arg(code));
    }
}
} // namespace

void EcdReader::i155(const QStringList& f)
{
    if (!m_haveI150) {
        refuse(QStringLiteral("o registro I155 não está abaixo de um período de saldos (I150)."));
    }
    Balance b;
    b.line = m_line;
    b.start = m_balanceStart;
    b.end = m_balanceEnd;
    b.account = f.at(1);
    requireAccount(m_analytic, b.account, this, m_line, false);
    b.costCentre = f.at(2);
    // The figures are passed on as read: the closing balance is not recomputed from the opening
    // one and the movements.
    b.opening = amount(f.at(3), "VL_SLD_INI");
    b.openingSide = side(f.at(4), "IND_DC_INI");
    b.debit = amount(f.at(5), "VL_DEB");
    b.credit = amount(f.at(6), "VL_CRED");
    b.closing = amount(f.at(7), "VL_SLD_FIN");
    b.closingSide = side(f.at(8), "IND_DC_FIN");
    m_sink.balance(b);
}

void EcdReader::i200(const QStringList& f)
{
    requireBooks(f.at(0));
    // Starts clean so that nothing of the previous entry stays. read() has already flushed that
    // one.
    m_entry = Entry();
    m_entry.line = m_line;
    m_entry.number = f.at(1);
    if (m_entry.number.isEmpty()) {
        refuse(QStringLiteral("o lançamento não tem número (NUM_LCTO)."));
    }
    m_entry.date = periodDate(f.at(2), "DT_LCTO");
    m_entry.amount = amount(f.at(3), "VL_LCTO");
    m_entry.kind = f.at(4);
    m_inEntry = true;
}

void EcdReader::i250(const QStringList& f)
{
    if (!m_inEntry) {
        refuse(QStringLiteral("a partida I250 não está abaixo de um lançamento (I200)."));
    }
    EntryLine l;
    l.line = m_line;
    l.account = f.at(1);
    requireAccount(m_analytic, l.account, this, m_line, true);
    l.costCentre = f.at(2);
    l.amount = amount(f.at(3), "VL_DC");
    l.side = side(f.at(4), "IND_DC");
    l.history = f.at(7);
    // The line's own text wins, and the standard code is then not looked up. With neither, the
    // history stays empty; an unknown code is refused.
    if (l.history.isEmpty() && !f.at(6).isEmpty()) {
        const auto it = m_histories.constFind(f.at(6));
        if (it == m_histories.constEnd()) {
            refuse(
                QStringLiteral("o histórico padronizado %1 (COD_HIST_PAD) não consta do registro I075.").arg(f.at(6)));
        }
        l.history = *it;
    }
    m_entry.lines.append(l);
}

// Debits and credits must each equal the entry's amount. For 100,00, debits of 60,00 and 40,00
// with a credit of 100,00 give 10000 cents on both sides and pass; a credit of 90,00 fails at the
// I200 line. An entry without lines passes only if its amount is zero or the book is of type A.
void EcdReader::flushEntry()
{
    if (!m_inEntry) {
        return;
    }
    // Cleared first, so a second call before the next I200 does nothing.
    m_inEntry = false;
    Cents debit = 0;
    Cents credit = 0;
    for (const EntryLine& l : m_entry.lines) {
        (l.side == QLatin1Char('D') ? debit : credit) += l.amount;
    }
    // Books of type A may differ: the mismatch becomes a warning and the entry still goes to the
    // sink. The limit of 100 keeps a large file from filling the list, though read() may add its
    // summaries beyond it.
    const bool auxiliary = m_header.bookType == QLatin1String("A");
    for (const auto& [sum, what] : {std::pair{debit, "débito"}, std::pair{credit, "crédito"}}) {
        if (sum != m_entry.amount) {
            const QString text = QStringLiteral("o lançamento %1 tem valor %2 (VL_LCTO), mas a soma das partidas a "
                                                "%3 é %4.")
                                     .arg(m_entry.number, money(m_entry.amount), QString::fromUtf8(what), money(sum));
            if (!auxiliary) {
                throw EcdError(m_entry.line, text);
            }
            if (m_tally.warnings.size() < 100) {
                m_tally.warnings << QStringLiteral("linha %1: %2").arg(m_entry.line).arg(text);
            }
        }
    }
    m_sink.entry(m_entry);
    m_entry.lines.clear();
}

void EcdReader::i350(const QStringList& f)
{
    requireBooks(f.at(0));
    // Shared by the I355 records that follow, until another I350 replaces it.
    m_resultDate = periodDate(f.at(1), "DT_RES");
    m_haveI350 = true;
}

void EcdReader::i355(const QStringList& f)
{
    if (!m_haveI350) {
        refuse(QStringLiteral("o registro I355 não está abaixo de uma data de resultado (I350)."));
    }
    ResultBalance r;
    r.line = m_line;
    r.date = m_resultDate;
    r.account = f.at(1);
    requireAccount(m_analytic, r.account, this, m_line, false);
    r.costCentre = f.at(2);
    r.amount = amount(f.at(3), "VL_CTA");
    r.side = side(f.at(4), "IND_DC");
    m_sink.resultBalance(r);
}

} // namespace ecd
