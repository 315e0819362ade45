/*
 * Carries out the backup, restore and copy-to commands on whole databases. The source is brought
 * to the current schema first, because RegisterCopy::copy() refuses any other version. A backup
 * grows under a partial name and is renamed at the end; restore and copy-to fill the target itself
 * in one transaction and then compare it with the source. Refusals leave as exceptions, while a
 * target that fails the comparison gives exit code 1.
 */
#include "RegisterCommands.h"

#include "Database.h"
#include "Exceptions.h"
#include "InvariantChecker.h"
#include "RegisterCopy.h"
#include "Schema.h"
#include "StorageUrl.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace server {

namespace {

void say(const QString& text)
{
    std::printf("lalur-server: %s\n", qPrintable(text));
    // Output to a pipe or file is buffered, so without the flush progress lines would show late.
    std::fflush(stdout);
}

DatabaseSettings settingsOf(const QString& database)
{
    DatabaseSettings d;
    d.database = database;
    return d;
}

// A new file's name beside the one asked for, renamed to it once complete.
QString partialName(const QString& file)
{
    return file + QStringLiteral(".parcial");
}

void refuseExisting(const QString& file)
{
    if (QFileInfo::exists(file)) {
        throw classlib::Exception(
            QStringLiteral("O arquivo %1 já existe; escolha outro nome (nada foi gravado).").arg(file));
    }
}

void finish(const QString& partial, const QString& file)
{
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile::remove(partial + suffix);
    }
    // QFile::rename() does not overwrite: if a file of that name has appeared since
    // refuseExisting(), this fails and the partial file is deleted.
    if (!QFile::rename(partial, file)) {
        QFile::remove(partial);
        throw classlib::Exception(QStringLiteral("Não foi possível gravar %1.").arg(file));
    }
}

// The target checked as --check does, and its figures beside the source's. 0 when both agree.
int verify(Database& from, Database& to, const QString& shownTarget)
{
    // The copy is committed by now, so a problem found here is printed and changes the exit code
    // but undoes nothing.
    QStringList problems = InvariantChecker::check(to) + InvariantChecker::checkAudit(to);
    const QStringList differences = RegisterCopy::differences(RegisterCopy::figures(from), RegisterCopy::figures(to));
    for (const QString& p : problems) {
        say(QStringLiteral("verificação de %1: %2").arg(shownTarget, p));
    }
    for (const QString& d : differences) {
        say(QStringLiteral("diferença: %1").arg(d));
    }
    if (problems.isEmpty() && differences.isEmpty()) {
        say(QStringLiteral("%1 verificado: nenhuma inconsistência; linhas e somas de cada tabela iguais às da origem.")
                .arg(shownTarget));
        return 0;
    }
    return 1;
}

} // namespace

int backupCommand(const ServerSettings& s)
{
    const QString file = s.backupFile;
    refuseExisting(file);
    const QString partial = partialName(file);
    // A partial file left by an interrupted run would make VACUUM INTO fail, and
    // RegisterCopy::copy() refuse the target as not empty.
    QFile::remove(partial);
    Database from(s.database);
    Schema::upgrade(from);
    if (!from.isPostgres()) {
        // SQLite copies a consistent state of the whole file itself, while writers go on.
        from.run(QStringLiteral("VACUUM INTO ?"), {partial});
        QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner);
    } else {
        Database to(settingsOf(partial));
        RegisterCopy::copy(from, to);
    }
    {
        Database copy(settingsOf(partial));
        // Read before the rename, so a copy that raises an error here does not get the final name.
        const QString held = RegisterCopy::contents(copy);
        finish(partial, file);
        say(QStringLiteral("cópia de segurança gravada em %1 (%2)")
                .arg(file, held.isEmpty() ? QStringLiteral("vazia") : held));
    }
    return 0;
}

int restoreCommand(const ServerSettings& s)
{
    if (!QFileInfo::exists(s.restoreFile)) {
        throw classlib::Exception(QStringLiteral("A cópia %1 não existe.").arg(s.restoreFile));
    }
    // The backup is read from a copy, brought up to this server's schema there: the file given
    // is never written.
    QTemporaryDir dir;
    const QString work = dir.filePath(QStringLiteral("copia.db"));
    if (!QFile::copy(s.restoreFile, work)) {
        throw classlib::Exception(QStringLiteral("Não foi possível ler a cópia %1.").arg(s.restoreFile));
    }
    // Declared after dir, so it is destroyed first: the connection closes before the temporary
    // directory is removed.
    Database from(settingsOf(work));
    // Asked before Schema::upgrade(), which could itself add the table to a foreign file.
    if (from.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'VERSAOESQUEMA'")).toInt() == 0) {
        throw classlib::Exception(QStringLiteral("%1 não é uma cópia de segurança do registro.").arg(s.restoreFile));
    }
    Schema::upgrade(from);
    Database to(s.database);
    const QString shown = storage::shownDatabase(s.database.database);
    RegisterCopy::copy(from, to);
    say(QStringLiteral("cópia %1 restaurada em %2").arg(s.restoreFile, shown));
    return verify(from, to, shown);
}

int copyToCommand(const ServerSettings& s)
{
    Database from(s.database);
    Schema::upgrade(from);
    Database to(settingsOf(s.copyTo));
    const QString shown = storage::shownDatabase(s.copyTo);
    RegisterCopy::copy(from, to, [](const QString& table) { say(QStringLiteral("copiando %1").arg(table)); });
    say(QStringLiteral("registro copiado de %1 para %2 numa só transação")
            .arg(storage::shownDatabase(s.database.database), shown));
    // These figures are read after the copy's snapshot has ended, so the source must stay
    // unchanged until then: a row saved in between shows as a difference.
    return verify(from, to, shown);
}

} // namespace server
