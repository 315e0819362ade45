#pragma once

#include <QLibrary>
#include <QString>
#include <QStringList>
#include <memory>

// Loads a screen module (lib<name>.so) from the modules folder with QLibrary and calls its
// entries: Initialize after loading, IniProc to open its screen, Finalize before unloading.
// Failures raise classlib::Exception with a clear text; the module stays unloaded.
class PackageLoader {
public:
    explicit PackageLoader(QString modulesDir);
    ~PackageLoader(); // unloads (Finalize first)
    PackageLoader(const PackageLoader&) = delete;
    PackageLoader& operator=(const PackageLoader&) = delete;

    const QString& modulesDir() const { return m_modulesDir; }
    QString libraryPath(const QString& name) const;

    void load(const QString& name); // no-op when that module is loaded
    bool isLoaded() const;
    QString loadedName() const { return m_name; }
    QStringList units() const { return m_units; } // from GetPackageInfoTable
    void callIniProc();                           // loads nothing: call load first
    // Another entry of the loaded module, or nullptr (none loaded, or no such entry).
    QFunctionPointer resolve(const char* symbol) const;
    void unload(); // Finalize, then unload; harmless when not loaded

private:
    using Proc = void (*)();
    using InfoTable = const char* const* (*)();

    QString m_modulesDir;
    QString m_name;
    std::unique_ptr<QLibrary> m_library;
    Proc m_iniProc = nullptr;
    Proc m_finalize = nullptr;
    QStringList m_units;
};
