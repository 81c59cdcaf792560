// The main window's search commands: import, start, stop and the page cycle.
#include "app/mainwindow.h"
#include "base/errors.h"
#include "search/extract.h"
#include "search/keywordfile.h"
#include "search/localaddress.h"
#include "search/pageview.h"
#include "search/resultlistmodel.h"
#include "search/resultlistview.h"
#include "search/searchrun.h"
#include "ui/dialogs.h"
#include "ui/lenientspinbox.h"
#include "ui/qtstrings.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <utility>

namespace kestrune {

void MainWindow::importKeywords()
{
    // The program's folder is where a portable copy keeps its files; an installed copy's belongs
    // to the system, and the user's own files are at home.
    const std::filesystem::path progressFolder = progressFilePath().parent_path();
    m_importDialog.directory
        = progressFolder == programFolder() ? QFile::decodeName(progressFolder.c_str()) : QDir::homePath();
    const QString path = Dialogs::openFile(m_importDialog);
    if (path.isEmpty())
        return;
    // The path becomes line 1 of the progress file: a line break in it would push the position,
    // the switch and the interval into the wrong lines at the next start.
    if (path.contains(u'\r') || path.contains(u'\n'))
        throw Error("关键字列表文件的路径中不能有回车或换行符，请先给文件或文件夹改名");
    m_keywordFileBox->setText(path);
    repaint();
    std::string bytes = readKeywordFile(toFsPath(path));
    setPanelText(1, QString::number(countKeywordLines(bytes)));
    m_run.keywords = loadKeywordList(std::move(bytes));
    m_results->clear();
}

void MainWindow::startRun()
{
    m_search->start();
}

void MainWindow::stopRun()
{
    m_search->stop();
}

void MainWindow::pageTimerFired()
{
    m_search->tick();
}

void MainWindow::addPageNumbers()
{
    // Adds each accepted number to the list, shows it and counts it.
    class ListSink : public NumberSink {
    public:
        explicit ListSink(MainWindow& window)
            : m_window(window)
        {
        }
        bool dedupe() override { return m_window.m_dedupeBox->isChecked(); }
        bool contains(std::string_view number) override { return m_window.m_results->list().contains(number); }
        void add(std::string_view number) override
        {
            m_window.m_results->append(number);
            m_window.m_resultView->scrollTo(m_window.m_results->index(m_window.m_results->rowCount() - 1));
            ++m_window.m_run.foundCount;
            m_window.setPanelText(5, QString::number(m_window.m_run.foundCount));
        }

    private:
        MainWindow& m_window;
    };
    ListSink sink(*this);
    scanLines(m_run.pageLines, m_run.numberPrefix1, m_run.numberPrefix2, sink);
}

} // namespace kestrune
