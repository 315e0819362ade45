// lalur-host [--config FILE] [--modules DIR] [--open fsc41500|parteb]
//            [--screenshot FILE.png | --screenshot-detail FILE.png | --screenshot-dialogs DIR |
//             --screenshot-ecf FILE.png | --screenshot-report FILE.png]
#include "Dialogs.h"
#include "FiscalMenu.h"
#include "HeadlessDialogs.h"
#include "HostMainWindow.h"
#include "HostScreenshot.h"
#include "HostServer.h"
#include "HostSettings.h"
#include "ScreenFit.h"
#include "ServerAccess.h"
#include "TApplicationGuard.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <cstring>

namespace {

// Scans the raw arguments, since it runs before any application object or parser exists. The
// second comparison is a prefix match, so "--screenshot" also finds "--screenshot-ecf" and
// "--screenshot=a.png"; an option added later under one of these prefixes is picked up too.
bool hasArg(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0 || std::strncmp(argv[i], name, std::strlen(name)) == 0) {
            return true;
        }
    }
    return false;
}

// The host's options; the usage is printed from them.
struct HostOptions {
    QCommandLineOption configOpt{QStringLiteral("config"), QStringLiteral("Arquivo de configuração (INI)."),
                                 QStringLiteral("FILE")};
    QCommandLineOption modulesOpt{QStringLiteral("modules"), QStringLiteral("Pasta dos módulos."),
                                  QStringLiteral("DIR")};
    QCommandLineOption openOpt{QStringLiteral("open"), QStringLiteral("Módulo aberto ao iniciar (fsc41500 ou parteb)."),
                               QStringLiteral("MODULE")};
    QCommandLineOption shotOpt{QStringLiteral("screenshot"), QStringLiteral("Grava a janela em FILE.png e termina."),
                               QStringLiteral("FILE")};
    QCommandLineOption detailOpt{
        QStringLiteral("screenshot-detail"),
        QStringLiteral("Abre o detalhamento de um lançamento, grava a janela em FILE.png e termina."),
        QStringLiteral("FILE")};
    QCommandLineOption dialogsOpt{QStringLiteral("screenshot-dialogs"),
                                  QStringLiteral("Grava os diálogos em DIR/import.png e DIR/periodo.png e termina."),
                                  QStringLiteral("DIR")};
    QCommandLineOption ecfOpt{QStringLiteral("screenshot-ecf"),
                              QStringLiteral("Grava a janela de inconsistências do bloco M (ECF) da demonstração em "
                                             "FILE.png e termina."),
                              QStringLiteral("FILE")};
    QCommandLineOption reportOpt{
        QStringLiteral("screenshot-report"),
        QStringLiteral("Abre a visualização da Lista B, grava sua primeira página em FILE.png e termina."),
        QStringLiteral("FILE")};

    // The default member initialisers have already built the options when this body runs, so they
    // can be handed to the parser. A new option needs a member and a place in the list below, or
    // the parser rejects it as unknown.
    explicit HostOptions(QCommandLineParser& parser)
    {
        parser.setApplicationDescription(QStringLiteral("Sistema Contábil"));
        parser.addHelpOption();
        parser.addOptions({configOpt, modulesOpt, openOpt, shotOpt, detailOpt, dialogsOpt, ecfOpt, reportOpt});
    }
};

// Name, locale and Qt's own texts (standard buttons, dialogs, the usage) in Portuguese.
void setUpTexts(QTranslator& qtTexts)
{
    QCoreApplication::setApplicationName(QStringLiteral("lalur-host"));
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(brazil);
    // Looks for Qt's own catalogue, such as qtbase_pt_BR.qm. When none is found, Qt's built-in
    // English texts stay and start-up goes on. The translator belongs to the caller, because
    // installTranslator() keeps just a pointer to it.
    if (qtTexts.load(brazil, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qtTexts);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // A picture needs no display: render off screen unless a platform was chosen.
    if (hasArg(argc, argv, "--screenshot") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Qt reads this variable while the application object is constructed, so it has to be set
        // before TApplicationGuard below. An empty value counts as no choice.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The usage needs no display: printed before any window system is opened.
    if (hasArg(argc, argv, "--help") || hasArg(argc, argv, "-h") || hasArg(argc, argv, "-?")) {
        // A QCoreApplication loads no platform plugin, which lets the usage print on a machine
        // without a display. It must exist before setUpTexts(), which installs a translator on it.
        QCoreApplication core(argc, argv);
        QTranslator qtTexts;
        setUpTexts(qtTexts);
        QCommandLineParser parser;
        const HostOptions o(parser);
        parser.process(core); // prints the usage and exits 0
        return 0;
    }
    classlib::TApplicationGuard app(argc, argv);
    QTranslator qtTexts;
    setUpTexts(qtTexts);

    QCommandLineParser parser;
    const HostOptions o(parser);
    // An unknown option or a missing value ends the process here with an error message, before any
    // settings are loaded or a window is built.
    parser.process(app);

    // Must come before ModulesDir() is asked and before the window is built, so that both find the
    // settings loaded. The same path goes to FiscalMenu for the account natures.
    if (parser.isSet(o.configOpt)) {
        HostSettings::load(parser.value(o.configOpt));
        FiscalMenu::setSettingsFile(parser.value(o.configOpt));
    }
    // The modules folder is settled in this order: --modules, the settings, the installed folder
    // if it exists, and last the path fixed at build time.
    QString modulesDir = parser.isSet(o.modulesOpt) ? parser.value(o.modulesOpt) : HostSettings::ModulesDir();
    if (modulesDir.isEmpty()) {
        // Installed, the modules sit in lib/lalur/modules beside bin; built, in the build tree.
        const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/lalur/modules");
        modulesDir = QFileInfo::exists(installed) ? installed : QStringLiteral(LALUR_MODULES_DIR);
    }

    // Each of these options means one picture and then exit. --open is left out because it works
    // in both modes.
    const bool screenshot = parser.isSet(o.shotOpt) || parser.isSet(o.detailOpt) || parser.isSet(o.dialogsOpt)
                            || parser.isSet(o.ecfOpt) || parser.isSet(o.reportOpt);
    // Declared outside the branch because setDialogs() receives its address: it has to live until
    // the pointer is reset near the end of main().
    HeadlessDialogs headless;
    if (screenshot) {
        classlib::setDialogs(&headless);
        // Nobody is there to log in: a server that requires it is refused, and said so.
        ServerAccess::setLoginPrompt([](QString&, QString&, const QString& reason) {
            std::fprintf(stderr, "login: %s (cancelado)\n", qPrintable(reason));
            return false;
        });
    }

    int rc = 0;
    {
        // The inner scope destroys the window before the dialogs are reset and the server is
        // closed, so its destructor still finds both in place.
        HostMainWindow window(modulesDir);
        if (screenshot) {
            window.resize(1280, 800); // the pictures keep one size, whatever the virtual screen's
        } else {
            classlib::fitToScreen(&window, QSize(1280, 800));
        }
        window.show();
        if (screenshot) {
            bool opened = true;
            if (parser.isSet(o.openOpt)) {
                // Called directly, as no event loop runs in this mode and the module has to be
                // open before the picture is taken.
                opened = window.openModule(parser.value(o.openOpt));
            }
            QString error;
            QString target;
            bool saved = false;
            // One picture is taken per run. When several options are given, the order of these
            // tests decides: detail, ECF, report, dialogs, then the plain window.
            if (parser.isSet(o.detailOpt)) {
                target = parser.value(o.detailOpt);
                saved = HostScreenshot::takeDetail(&window, target, &error);
            } else if (parser.isSet(o.ecfOpt)) {
                target = parser.value(o.ecfOpt);
                saved = HostScreenshot::takeEcf(&window, target, &error);
            } else if (parser.isSet(o.reportOpt)) {
                target = parser.value(o.reportOpt);
                saved = HostScreenshot::takeReport(&window, target, &error);
            } else if (parser.isSet(o.dialogsOpt)) {
                target = parser.value(o.dialogsOpt);
                saved = HostScreenshot::takeDialogs(&window, target, &error);
            } else {
                target = parser.value(o.shotOpt);
                saved = HostScreenshot::take(&window, target, &error);
            }
            // A module that did not open does not stop the picture, but still gives exit code 1.
            // If saving failed as well, just the saving error is printed.
            if (!saved) {
                std::fprintf(stderr, "lalur-host: %s\n", qPrintable(error));
                rc = 1;
            } else if (!opened) {
                std::fprintf(stderr, "lalur-host: the module did not open; the picture shows the main window only\n");
                rc = 1;
            } else {
                std::fprintf(stderr, "lalur-host: saved %s\n", qPrintable(target));
            }
            window.shutdown();
        } else {
            if (parser.isSet(o.openOpt)) {
                const QString name = parser.value(o.openOpt);
                // The zero timer fires once exec() is running, so the module opens with a live
                // event loop. The window is the timer's context object, so the call is dropped if
                // the window is gone; the name is copied because the local ends with this block.
                QTimer::singleShot(0, &window, [&window, name]() { window.openModule(name); });
            }
            rc = QApplication::exec();
        }
    }
    // Takes back the pointer to the local dialogs object before that object goes out of scope.
    classlib::setDialogs(nullptr);
    HostServer::close();
    return rc;
}
