#pragma once

#include <QLibrary>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

// Loads screen modules (lib<name>.so) from the modules folder with QLibrary and calls their
// entries: Initialize after loading, IniProc to open its screen, Finalize before unloading.
// Several modules stay loaded side by side (a screen of one may open a screen of another); the
// one loaded (or asked for) last is the current one, which callIniProc, units and resolve name.
// Failures raise classlib::Exception with a clear text; the module stays unloaded.
class PackageLoader {
public:
    explicit PackageLoader(QString modulesDir);
    ~PackageLoader(); // unloads every module (Finalize first)
    PackageLoader(const PackageLoader&) = delete;
    PackageLoader& operator=(const PackageLoader&) = delete;

    const QString& modulesDir() const { return m_modulesDir; }
    QString libraryPath(const QString& name) const;

    void load(const QString& name); // loads it unless loaded; it becomes the current module
    bool isLoaded() const;          // the current module
    bool isLoaded(const QString& name) const;
    QString loadedName() const { return m_current; }
    QStringList units() const; // the current module's, from GetPackageInfoTable
    void callIniProc();        // the current module's; loads nothing: call load first
    // Another entry of the current module, or nullptr (none loaded, or no such entry).
    QFunctionPointer resolve(const char* symbol) const;
    void unload(); // every module: Finalize, then unload; harmless when none is loaded

private:
    using Proc = void (*)();
    using InfoTable = const char* const* (*)();
    struct Module {
        std::unique_ptr<QLibrary> library;
        Proc iniProc = nullptr;
        Proc finalize = nullptr;
        QStringList units;
        int order = 0;
    };
    const Module* current() const;

    QString m_modulesDir;
    QString m_current;
    std::map<QString, Module> m_modules;
    int m_loads = 0;
};
