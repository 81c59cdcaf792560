// A run through a result page of 100 MB of text (bench_hugepage [MB]), against an ordinary page:
// how long the window's event loop stalls, how long a tick holds the user's input back, and how
// much memory the program and its page renderer take. The stand-in search engine serves the
// pages from a thread of its own. As root, run with QTWEBENGINE_DISABLE_SANDBOX=1.
#include "app/mainwindow.h"
#include "findchild.h"
#include "search/query.h"
#include "search/renderprocess.h"
#include "search/resultlistmodel.h"
#include "search/searchrun.h"
#include "search/webenginepageview.h"
#include "searchsimulator.h"
#include "ui/dialogs.h"
#include "ui/lenientspinbox.h"
#include "ui/sharedcontext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace kestrune;
using kestrune::test::child;

namespace {

// Answers any box with "no", and says so: the run should open none.
class NoBoxes : public DialogResponder {
public:
    DialogAnswer respond(const DialogRequest& request) override
    {
        std::printf("unexpected box: %s\n", qPrintable(request.text));
        return {false, {}, {}};
    }
};

// Looks at the event loop every 10 ms: the longest gap between two looks beyond that is the
// longest the window did not answer. Samples the memory of the program and of its renderer too.
class Watch : public QObject {
public:
    explicit Watch(QWebEnginePage* page)
        : m_page(page)
    {
        connect(&m_timer, &QTimer::timeout, this, &Watch::look);
    }
    void start()
    {
        m_stall = 0;
        m_ownPeak = m_rendererPeak = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start(10);
    }
    void stop() { m_timer.stop(); }
    qint64 stallMs() const { return m_stall; }
    uint64_t ownPeak() const { return m_ownPeak; }
    uint64_t rendererPeak() const { return m_rendererPeak; }

private:
    void look()
    {
        const qint64 now = m_clock.elapsed();
        m_stall = std::max(m_stall, now - m_last - 10);
        m_last = now;
        m_ownPeak = std::max(m_ownPeak, residentBytes(::getpid()));
        m_rendererPeak = std::max(m_rendererPeak, residentBytes(m_page->renderProcessPid()));
    }

    QWebEnginePage* m_page;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_stall = 0;
    uint64_t m_ownPeak = 0;
    uint64_t m_rendererPeak = 0;
};

void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double mib(uint64_t bytes)
{
    return double(bytes) / double(1 << 20);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        qputenv(name, QFile::encodeName(home.path() + u'/' + QString::fromLatin1(name)));
    kestrune::deferSharedContext();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        std::fprintf(stderr, "As root, run with QTWEBENGINE_DISABLE_SANDBOX=1.\n");
        return 1;
    }
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;

    QThread serverThread;
    serverThread.start();
    QObject serverContext;
    serverContext.moveToThread(&serverThread);
    std::unique_ptr<test::SearchSimulator> engine;
    QMetaObject::invokeMethod(
        &serverContext,
        [&] {
            engine = std::make_unique<test::SearchSimulator>();
            engine->addKeyword("normal", 2, 13800000100);
            engine->addKeyword("huge", 2, 13800000200);
            engine->setFirstPageExtra("huge", {}, megabytes << 20);
        },
        Qt::BlockingQueuedConnection);
    const std::string host = engine->hostAndPort().toStdString();

    NoBoxes noBoxes;
    Dialogs::setResponder(&noBoxes);
    MainWindow::Options options;
    options.progressFile = (home.path() + QStringLiteral("/kestrune.ini")).toStdString();
    MainWindow form(options);
    form.resize(800, 600);
    form.show();
    child<LenientSpinBox>(form, "intervalBox")->setValue(1000); // the bench ends each wait itself
    QWebEnginePage* page = static_cast<WebEnginePageView*>(child<PageView>(form, "pageView"))->view()->page();
    Watch watch(page);

    // One keyword's first page, read a fixed time after its request as the run does; its second
    // page is read as well, to show that the run goes on.
    const auto keyword = [&](const char* word, int waitMs) {
        RunState& run = form.run();
        run.keywords = KeywordList(word);
        run.keywordPos = 1;
        run.queryBase = queryBase(host, word);
        run.pageOffset = SearchRun::PageStep; // the first page is asked for here
        run.morePages = true;
        run.stopRequested = false;
        run.numberPrefix1 = "13";
        run.numberPrefix2 = "15";
        form.results().clear();
        watch.start();
        child<PageView>(form, "pageView")->navigate(QString::fromStdString(pageUrl(run.queryBase, 0)));
        runEventLoop(waitMs);
        QElapsedTimer tick;
        tick.start();
        form.pageTimerFired();
        const qint64 tickMs = tick.elapsed();
        const int firstPage = form.results().rowCount();
        runEventLoop(2000);
        form.pageTimerFired();
        runEventLoop(500);
        watch.stop();
        std::printf("%-7s page: stall %lld ms, tick %lld ms, numbers %d then %d; program %.0f MiB,"
                    " renderer %.0f MiB at most\n",
            word, (long long)watch.stallMs(), (long long)tickMs, firstPage, form.results().rowCount() - firstPage,
            mib(watch.ownPeak()), mib(watch.rendererPeak()));
        return watch.ownPeak();
    };

    const uint64_t normal = keyword("normal", 3000);
    const uint64_t huge = keyword("huge", 10000); // a run's first page is read after 10 seconds
    std::printf("%lld MB of text: the program rose %.0f MiB over an ordinary page\n", (long long)megabytes,
        mib(huge > normal ? huge - normal : 0));

    Dialogs::setResponder(nullptr);
    QMetaObject::invokeMethod(
        &serverContext, [&] { engine.reset(); }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return 0;
}
