// The stand-in search engine of the tests as a program of its own, for trying the program by
// hand: search_simulator [port] [pages per keyword]. Start Kestrune with
// KESTRUNE_SEARCH_HOST=127.0.0.1:<port>.
#include "searchsimulator.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const quint16 port = args.size() > 1 ? quint16(args[1].toUInt()) : 8808;
    kestrune::test::SearchSimulator engine(port);
    engine.setDefaultPages(args.size() > 2 ? args[2].toInt() : 3);
    std::printf("Serving result pages at http://%s/baidu\n", engine.hostAndPort().constData());
    std::fflush(stdout);
    return app.exec();
}
