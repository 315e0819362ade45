/*
 * Gathers the base64 pieces of an upload in a temporary file and imports it when the last one
 * arrives. The token, company and file held by the object link one call to the next, and pieces
 * are appended as they come, so they have to arrive in order. A piece that cannot be decoded or
 * stored drops the file, as does a failed import, except when it stops for changed links.
 */
#include "EcdUpload.h"

#include "EcdError.h"
#include "EcdImport.h"
#include "RpcError.h"
#include "Values.h"

#include <QDir>
#include <QUuid>

namespace server {

namespace {
[[noreturn]] void refuse(const QString& text)
{
    throw rpc::RpcError(rpc::ServerRefusal, text);
}
} // namespace

QVariant EcdUpload::piece(Database& db, const QString& company, const QString& fileName, QString& token,
                          const QString& base64, double last, double accept)
{
    if (company.trimmed().size() != 2) {
        refuse(QStringLiteral("Informe a empresa (dois caracteres) para importar a escrituração."));
    }
    // A known token whose file was dropped also starts a new upload, under a new token.
    if (token.isEmpty() || token != m_token || !m_file) {
        m_file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/lalur-ecd-XXXXXX"));
        if (!m_file->open()) {
            m_file.reset();
            refuse(QStringLiteral("O servidor não conseguiu guardar o arquivo recebido."));
        }
        m_token = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_company = company;
    } else if (company != m_company) {
        refuse(QStringLiteral("A importação em curso é da empresa %1.").arg(m_company));
    }
    token = m_token;
    const auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The limit is on decoded bytes: 8388608 pass, one more cancels the upload.
    if (!decoded || decoded.decoded.size() > kMaxPiece) {
        m_file.reset();
        refuse(QStringLiteral("Parte do arquivo inválida: a importação foi cancelada."));
    }
    // An import stopped for changed links has moved the read position, so writing always goes back
    // to the end.
    m_file->seek(m_file->size());
    if (m_file->write(decoded.decoded) != decoded.decoded.size()) {
        m_file.reset();
        refuse(QStringLiteral("O servidor não conseguiu guardar o arquivo recebido."));
    }
    if (last == 0) {
        return double(m_file->size());
    }
    if (last != 1) {
        refuse(QStringLiteral("Indicador de última parte inválido."));
    }
    m_file->flush();
    m_file->seek(0);
    EcdImport::Options options;
    options.company = company;
    options.fileName = fileName.left(255);
    options.acceptChangedLinks = accept == 1;
    EcdImportResult r;
    try {
        r = EcdImport::run(db, *m_file, options);
    } catch (const ChangedLinksError& e) {
        // The file and token stay for a second call with accept 1. The bytes of this call are
        // already stored, so that call should bring an empty piece.
        throw rpc::RpcError(rpc::ChangedLinks, e.Message());
    } catch (const ecd::EcdError& e) {
        m_file.reset();
        refuse(QStringLiteral("%1: %2\nNada foi gravado.").arg(options.fileName, e.message()));
    } catch (...) {
        m_file.reset();
        throw;
    }
    // Destroying the QTemporaryFile also removes it from disk.
    m_file.reset();
    m_token.clear();
    return QVariantList{r.header.name,
                        r.header.cnpj,
                        r.header.start,
                        r.header.end,
                        r.header.bookType,
                        double(r.header.layout),
                        double(r.accounts),
                        double(r.entries),
                        double(r.entryLines),
                        double(r.balances),
                        double(r.resultBalances),
                        r.warnings.join(QLatin1Char('\n')),
                        r.changedLinks.join(QLatin1Char('\n'))};
}

} // namespace server
