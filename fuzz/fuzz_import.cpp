// The import-file reader of the screen: bytes -> decoded text -> lines -> the six fields.
// No crash, and every cut field keeps within its size.
#include "ImportFile.h"
#include "ImportLineReader.h"

#include <QCoreApplication>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_import";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    ImportFile file;
    if (!file.loadBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)))) {
        return 0;
    }
    for (qsizetype i = 0; i < file.rowCount(); ++i) {
        ImportLine line;
        ImportLineReader::read(file.row(i), line);
        if (line.cdLancamento.size() > ImportLineReader::kLenCodigo
            || line.dsLancamento.size() > ImportLineReader::kLenDescricao
            || line.dsFormula.size() > ImportLineReader::kLenFormula
            || line.idTipoLanc.size() > ImportLineReader::kLenTipo
            || line.dtInicio.toString().size() > ImportLineReader::kLenData
            || line.dtFim.toString().size() > ImportLineReader::kLenData) {
            std::abort();
        }
    }
    return 0;
}
