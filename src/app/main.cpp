// Kestrune: start-up, the event loop and the tear-down.
#include "app/mainwindow.h"
#include "base/version.h"
#include "shell/aboutbox.h"
#include "shell/logging.h"
#include "shell/pictures.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/sharedcontext.h"

#include <QApplication>
#include <QCommandLineParser>

#include <unistd.h>

#include <cstdio>
#include <optional>

namespace {

// The last line of defence: an exception that reaches the event loop is shown, not thrown on.
class Application : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        bool result = false;
        kestrune::guarded([&] { result = QApplication::notify(receiver, event); });
        return result;
    }
};

// The web engine's sandbox refuses to run as root, and the engine then ends the program without
// a word. Say so instead; whoever must run as root can turn the sandbox off for themselves.
bool sandboxRefusesThisUser()
{
    return ::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")
        && !qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox");
}

// "--help" and "--version" are answered on the terminal, before anything that needs a display;
// every other argument is ignored. Returns the exit code when the program should end here.
std::optional<int> answerCommandLine(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList {QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList {QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    parser.parse(arguments);
    if (parser.isSet(help)) {
        const QString text = QStringLiteral("用法: kestrune [选项]\n"
                                            "从网页搜索结果中收集手机号码。\n"
                                            "\n"
                                            "选项:\n"
                                            "  -h, --help     显示本帮助并退出\n"
                                            "  -v, --version  显示版本并退出\n");
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("kestrune %s\n", KESTRUNE_VERSION);
        return 0;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("kestrune"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTRUNE_VERSION));
    if (const auto exitCode = answerCommandLine(argc, argv))
        return *exitCode;
    // The web engine's start-up report stays off the terminal unless the user has logging rules.
    kestrune::setDefaultLoggingRules();

    // The web view shares OpenGL contexts with the widgets; this must precede the application.
    kestrune::deferSharedContext();
    Application app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(KESTRUNE_DESKTOP_ID));
    // The window may be hidden while the program runs on; the program ends when its close is consented.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(kestrune::programIcon());

    if (sandboxRefusesThisUser()) {
        const QString text = QStringLiteral("Kestrune 的网页视图不能以 root 用户运行，请以普通用户身份启动本程序。");
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        kestrune::Dialogs::error(text);
        return 1;
    }

    kestrune::MainWindow window;
    kestrune::Dialogs::setMainWindow(&window);
    // The about box comes after the main window and, declared later, goes before it.
    kestrune::AboutBox aboutBox({}, &window);
    window.setAboutBox(&aboutBox);
    QObject::connect(&window, &kestrune::MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    window.show();
    return app.exec();
}
