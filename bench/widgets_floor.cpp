// A main window of Qt Widgets alone, titled as the program's, with a list and a tool bar: what
// start-up costs without the web engine.
#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QToolBar>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("『Kestrune』 V2.6  —主页: floor"));
    window.addToolBar(QStringLiteral("tools"))->addAction(QStringLiteral("导入"));
    window.setCentralWidget(new QListWidget);
    window.resize(582, 391);
    window.show();
    return app.exec();
}
