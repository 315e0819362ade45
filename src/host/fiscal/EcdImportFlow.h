#pragma once

#include <QString>

class QWidget;

// "Fiscal / Importar Escrituração Contábil (ECD)...": the file and the company, the file sent
// to the server in pieces under a progress dialog with Cancelar (cancelling sends no more and
// stores nothing), the question when linked postings change, then the summary.
namespace EcdImportFlow {

void run(QWidget* parent);
// Sends file to the server for company; false when cancelled or refused (the reason shown).
bool importFile(QWidget* parent, const QString& path, const QString& company);
// The size of each piece sent (1 MiB; tests make it smaller to see several).
void setPieceSize(qint64 bytes);

} // namespace EcdImportFlow
