/*
 * Keeps the server's users in one table and turns a stored row into the UserAccess a connection
 * acts with. Passwords are hashed with Argon2id when a user is written and verified against the
 * stored hash at login, in both cases outside any long hold on the data. Company grants are
 * normalized before they are stored, and the readers rely on that form. The operations open and
 * commit their own transaction, except the lookup of current grants, which joins its caller's.
 */
#include "Users.h"

#include <algorithm>

#include "Database.h"
#include "Exceptions.h"

#include <QMutex>
#include <QSemaphore>
#include <sodium.h>

namespace server {

namespace {

constexpr int kMaxName = 40;

void ensureSodium()
{
    // The static runs sodium_init once even when threads arrive together, and keeps its result:
    // after a failure each later call throws again. It must come before any hashing.
    static const int ready = sodium_init();
    if (ready < 0) {
        throw classlib::Exception(QStringLiteral("Não foi possível iniciar a biblioteca de criptografia (libsodium)."));
    }
}

// Each check takes Argon2id's memory (64 MiB): a burst of logins must not exhaust the machine.
QSemaphore& hashingSlots()
{
    // One semaphore serves the whole process. With four slots, verifications hold at most 4 x 64 =
    // 256 MiB at a time, and a fifth waits.
    static QSemaphore slots(4);
    return slots;
}

// Checked when the name is unknown, so both paths cost one Argon2id verification.
const QByteArray& decoyHash()
{
    // Built at first use with the same limits as add, then kept. If memory runs out it stays
    // empty, which verify answers with false.
    static const QByteArray hash = [] {
        char out[crypto_pwhash_STRBYTES];
        const QByteArray text = QByteArrayLiteral("decoy");
        if (crypto_pwhash_str_alg(out, text.constData(), text.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                  crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13)
            != 0) {
            return QByteArray();
        }
        return QByteArray(out);
    }();
    return hash;
}

// Blocks while all slots are taken; the releaser gives the slot back on leaving. The stored hash
// carries its own salt and limits, so nothing else is needed to check it.
bool verify(const QByteArray& hash, const QString& password)
{
    const QByteArray utf8 = password.toUtf8();
    QSemaphoreReleaser release(hashingSlots(), 1);
    hashingSlots().acquire();
    // libsodium compares the derived key in constant time.
    return !hash.isEmpty() && crypto_pwhash_str_verify(hash.constData(), utf8.constData(), utf8.size()) == 0;
}

} // namespace

QString Users::normalizedCompanies(const QString& text)
{
    const QString trimmed = text.trimmed();
    // An empty text grants every company, just as "all" does. Any spelling such as "ALL" is stored
    // in lower case, because the readers compare it exactly.
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("all");
    }
    QStringList codes;
    for (const QString& part : trimmed.split(QLatin1Char(','))) {
        const QString code = part.trimmed();
        // An empty part fails here too, so "01,,02" is refused, while "01, 02,01" gives "01,02":
        // the first occurrence keeps its place and repeats are dropped.
        if (code.size() != 2) {
            throw classlib::Exception(
                QStringLiteral("Código de empresa inválido em --companies: \"%1\" (use dois caracteres, como 01).")
                    .arg(code));
        }
        if (!codes.contains(code)) {
            codes << code;
        }
    }
    return codes.join(QLatin1Char(','));
}

QStringList Users::schema()
{
    return {QStringLiteral(
        "CREATE TABLE IF NOT EXISTS USUARIO (NMUSUARIO VARCHAR(40) NOT NULL PRIMARY KEY, DSSENHA VARCHAR(200) NOT NULL, "
        "DSEMPRESAS VARCHAR(400) NOT NULL, IDSOMENTELEITURA CHAR(1) NOT NULL)")};
}

bool Users::any(Database& db)
{
    Transaction t(db, false);
    const bool found = db.scalar(QStringLiteral("SELECT COUNT(*) FROM USUARIO")).toInt() > 0;
    t.commit();
    return found;
}

QString Users::nameProblem(const QString& name)
{
    const bool control =
        std::any_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    // The length counts UTF-16 units: 40 pass, 41 do not. A name with control characters is left
    // out of the message, so they never reach a terminal or log through it.
    if (name.isEmpty() || name.size() > kMaxName || name.trimmed() != name || control) {
        return QStringLiteral("Nome de usuário inválido (\"%1\"): use de 1 a %2 caracteres, sem espaços nas pontas "
                              "nem caracteres de controle.")
            .arg(control ? QString() : name)
            .arg(kMaxName);
    }
    return {};
}

void Users::add(Database& db, const QString& name, const QString& password, const QString& companies, bool readOnly)
{
    ensureSodium();
    if (const QString problem = nameProblem(name); !problem.isEmpty()) {
        throw classlib::Exception(problem);
    }
    if (password.isEmpty()) {
        throw classlib::Exception(QStringLiteral("A senha não pode ser vazia."));
    }
    const QString grants = normalizedCompanies(companies);
    const QByteArray utf8 = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    // The hash is computed before the transaction opens, so this slow step does not hold it.
    if (crypto_pwhash_str_alg(hash, utf8.constData(), utf8.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13)
        != 0) {
        throw classlib::Exception(QStringLiteral("Memória insuficiente para calcular o hash da senha."));
    }
    Transaction t(db, true);
    // Deleting first makes add replace an existing user, with new password, grants and flag,
    // instead of failing on the primary key. Both statements share one commit.
    db.run(QStringLiteral("DELETE FROM USUARIO WHERE NMUSUARIO = ?"), {name});
    db.run(QStringLiteral("INSERT INTO USUARIO (NMUSUARIO, DSSENHA, DSEMPRESAS, IDSOMENTELEITURA) VALUES (?, ?, ?, ?)"),
           {name, QString::fromLatin1(hash), grants, readOnly ? QStringLiteral("S") : QStringLiteral("N")});
    t.commit();
}

bool Users::remove(Database& db, const QString& name)
{
    Transaction t(db, true);
    // Counted in the same transaction as the delete, so the answer matches what was removed. An
    // unknown name deletes nothing and gives false.
    const bool found =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM USUARIO WHERE NMUSUARIO = ?"), {name}).toInt() > 0;
    db.run(QStringLiteral("DELETE FROM USUARIO WHERE NMUSUARIO = ?"), {name});
    t.commit();
    return found;
}

QList<Users::Entry> Users::list(Database& db)
{
    QList<Entry> out;
    Transaction t(db, false);
    QSqlQuery& q =
        db.run(QStringLiteral("SELECT NMUSUARIO, DSEMPRESAS, IDSOMENTELEITURA FROM USUARIO ORDER BY NMUSUARIO"));
    while (q.next()) {
        out.append(Entry{q.value(0).toString(), q.value(1).toString(), q.value(2).toString() == QLatin1String("S")});
    }
    // run returns a reference to a query, so reading is ended explicitly before the commit.
    q.finish();
    t.commit();
    return out;
}

namespace {
UserAccess accessOf(const QString& name, const QString& grants, bool readOnly)
{
    UserAccess user;
    user.name = name;
    // For "all" the list stays empty and the flag decides. An empty grants text gives neither flag
    // nor codes, hence no company at all.
    user.allCompanies = grants == QLatin1String("all");
    if (!user.allCompanies) {
        user.companies = grants.split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    user.readOnly = readOnly;
    return user;
}
} // namespace

std::optional<UserAccess> Users::current(Database& db, const QString& name)
{
    QSqlQuery& q =
        db.run(QStringLiteral("SELECT DSEMPRESAS, IDSOMENTELEITURA FROM USUARIO WHERE NMUSUARIO = ?"), {name});
    if (!q.next()) {
        q.finish();
        return std::nullopt;
    }
    const UserAccess user = accessOf(name, q.value(0).toString(), q.value(1).toString() == QLatin1String("S"));
    q.finish();
    return user;
}

std::optional<UserAccess> Users::authenticate(Database& db, const QString& name, const QString& password)
{
    ensureSodium();
    Transaction t(db, false);
    QSqlQuery& q =
        db.run(QStringLiteral("SELECT DSSENHA, DSEMPRESAS, IDSOMENTELEITURA FROM USUARIO WHERE NMUSUARIO = ?"), {name});
    const bool known = q.next();
    // The encoded hash is plain ASCII, so Latin-1 gives back the bytes add stored. An unknown name
    // goes on with the decoy instead of returning early.
    const QByteArray hash = known ? q.value(0).toString().toLatin1() : decoyHash();
    const QString grants = known ? q.value(1).toString() : QString();
    const bool readOnly = known && q.value(2).toString() == QLatin1String("S");
    q.finish();
    // The values are copied out and the transaction ends before verify, which may wait for a slot
    // and is slow by design.
    t.commit();
    const bool match = verify(hash, password);
    // known is tested as well as match: a password that fits the decoy must not let an unknown
    // name in.
    if (!known || !match) {
        return std::nullopt;
    }
    UserAccess user;
    user.name = name;
    user.allCompanies = grants == QLatin1String("all");
    if (!user.allCompanies) {
        user.companies = grants.split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    user.readOnly = readOnly;
    return user;
}

} // namespace server
