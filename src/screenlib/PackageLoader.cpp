/*
 * Keeps the loaded libraries in a map by name, with the name of the current one and a rising load
 * number. load() checks a library's file and entries before recording it, so a module turned down
 * there leaves the map and the current module as they were. The stored entry pointers, and those
 * from resolve(), lead into the library and must not be used after unload().
 */
#include "PackageLoader.h"

#include "Exceptions.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <vector>

PackageLoader::PackageLoader(QString modulesDir) : m_modulesDir(std::move(modulesDir)) {}

// An exception leaving a destructor would end the process, so one raised while unloading stops
// here.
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

// The result points into the map: adding other modules keeps it valid, but unload() ends it. It is
// null when no module is current.
const PackageLoader::Module* PackageLoader::current() const
{
    const auto it = m_modules.find(m_current);
    return it == m_modules.end() ? nullptr : &it->second;
}

bool PackageLoader::isLoaded() const
{
    const Module* m = current();
    return m && m->library && m->library->isLoaded();
}

bool PackageLoader::isLoaded(const QString& name) const
{
    const auto it = m_modules.find(name);
    return it != m_modules.end() && it->second.library->isLoaded();
}

QStringList PackageLoader::units() const
{
    const Module* m = current();
    return m ? m->units : QStringList();
}

void PackageLoader::load(const QString& name)
{
    // Asking again for a loaded module only makes it current: Initialize does not run twice, and
    // its place in the unload order stays that of the first load.
    if (isLoaded(name)) {
        m_current = name;
        return;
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
    // Checked before Initialize runs, so a library turned down here can be unloaded without
    // Finalize.
    if (!initialize || !finalize || !iniProc || !infoTable) {
        library->unload();
        throw classlib::Exception(
            QStringLiteral(
                "O módulo %1 não é um pacote válido (faltam Initialize, Finalize, IniProc ou GetPackageInfoTable).")
                .arg(name));
    }
    QStringList units;
    // The table is a list of C strings ended by a null pointer; a null table gives no units. The
    // names are copied, so they outlive the library.
    if (const char* const* table = infoTable()) {
        for (; *table; ++table) {
            units.append(QString::fromUtf8(*table));
        }
    }
    initialize();
    Module m;
    m.library = std::move(library);
    m.iniProc = iniProc;
    m.finalize = finalize;
    m.units = units;
    m.order = ++m_loads;
    m_modules[name] = std::move(m);
    m_current = name;
}

void PackageLoader::callIniProc()
{
    const Module* m = current();
    // isLoaded() is false when there is no current module, so testing it first keeps m from being
    // read while null.
    if (!isLoaded() || !m->iniProc) {
        throw classlib::Exception(QStringLiteral("Nenhum módulo carregado."));
    }
    m->iniProc();
}

void PackageLoader::unload()
{
    // The last loaded goes first: it may hold screens of the ones before.
    std::vector<std::pair<int, QString>> order;
    for (const auto& [name, m] : m_modules) {
        order.emplace_back(m.order, name);
    }
    // Sorting through reverse iterators puts the highest number first: loads 1, 2, 3 are undone as
    // 3, 2, 1.
    std::sort(order.rbegin(), order.rend());
    // With the members emptied first, a Finalize that calls back into the loader finds nothing
    // loaded.
    std::map<QString, Module> modules = std::move(m_modules);
    m_modules.clear();
    m_current.clear();
    for (const auto& [n, name] : order) {
        Module& m = modules[name];
        if (m.finalize) {
            m.finalize();
        }
        // Finalize is code inside the library, so unloading has to come after it.
        m.library->unload();
    }
}

QFunctionPointer PackageLoader::resolve(const char* symbol) const
{
    const Module* m = current();
    return m && m->library ? m->library->resolve(symbol) : nullptr;
}
