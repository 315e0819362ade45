#include "PackageLoader.h"

#include "Exceptions.h"

#include <QDir>
#include <QFileInfo>

PackageLoader::PackageLoader(QString modulesDir) : m_modulesDir(std::move(modulesDir)) {}

PackageLoader::~PackageLoader()
{
    try {
        unload();
    } catch (...) {
        // Nothing can be reported while the host goes down.
    }
}

QString PackageLoader::libraryPath(const QString& name) const
{
    return QDir(m_modulesDir).filePath(QStringLiteral("lib%1.so").arg(name));
}

bool PackageLoader::isLoaded() const
{
    return m_library && m_library->isLoaded();
}

void PackageLoader::load(const QString& name)
{
    if (isLoaded()) {
        if (name == m_name) {
            return;
        }
        unload();
    }
    const QString path = libraryPath(name);
    if (!QFileInfo::exists(path)) {
        throw classlib::Exception(QStringLiteral("Módulo não encontrado: %1").arg(path));
    }
    auto library = std::make_unique<QLibrary>(path);
    if (!library->load()) {
        throw classlib::Exception(
            QStringLiteral("Não foi possível carregar o módulo %1: %2").arg(name, library->errorString()));
    }
    auto initialize = reinterpret_cast<Proc>(library->resolve("Initialize"));
    auto finalize = reinterpret_cast<Proc>(library->resolve("Finalize"));
    auto iniProc = reinterpret_cast<Proc>(library->resolve("IniProc"));
    auto infoTable = reinterpret_cast<InfoTable>(library->resolve("GetPackageInfoTable"));
    if (!initialize || !finalize || !iniProc || !infoTable) {
        library->unload();
        throw classlib::Exception(
            QStringLiteral(
                "O módulo %1 não é um pacote válido (faltam Initialize, Finalize, IniProc ou GetPackageInfoTable).")
                .arg(name));
    }
    QStringList units;
    if (const char* const* table = infoTable()) {
        for (; *table; ++table) {
            units.append(QString::fromUtf8(*table));
        }
    }
    initialize();
    m_library = std::move(library);
    m_name = name;
    m_iniProc = iniProc;
    m_finalize = finalize;
    m_units = units;
}

void PackageLoader::callIniProc()
{
    if (!isLoaded() || !m_iniProc) {
        throw classlib::Exception(QStringLiteral("Nenhum módulo carregado."));
    }
    m_iniProc();
}

void PackageLoader::unload()
{
    if (!m_library) {
        return;
    }
    Proc finalize = m_finalize;
    m_finalize = nullptr;
    m_iniProc = nullptr;
    std::unique_ptr<QLibrary> library = std::move(m_library);
    m_name.clear();
    m_units.clear();
    if (finalize) {
        finalize();
    }
    library->unload();
}

QFunctionPointer PackageLoader::resolve(const char* symbol) const
{
    return m_library ? m_library->resolve(symbol) : nullptr;
}
