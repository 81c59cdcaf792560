// The main window's search commands: import, start, stop and the page cycle.
#include "app/runbinding.h"
#include "app/tform1.h"
#include "base/errors.h"
#include "search/extract.h"
#include "search/keywordfile.h"
#include "search/localaddress.h"
#include "search/resultlistmodel.h"
#include "search/resultlistview.h"
#include "search/searchrun.h"
#include "search/webview.h"
#include "ui/dialogs.h"
#include "ui/qtstrings.h"
#include "ui/tspinedit.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <utility>

namespace kestrune {

void TForm1::SpeedButton4Click()
{
    // The program's folder is where a portable copy keeps its files; an installed copy's belongs
    // to the system, and the user's own files are at home.
    const std::filesystem::path progressFolder = progressFilePath().parent_path();
    OpenDialog1.directory
        = progressFolder == programFolder() ? QFile::decodeName(progressFolder.c_str()) : QDir::homePath();
    const QString path = Dialogs::openFile(OpenDialog1);
    if (path.isEmpty())
        return;
    // The path becomes line 1 of the progress file: a line break in it would push the position,
    // the switch and the interval into the wrong lines at the next start.
    if (path.contains(u'\r') || path.contains(u'\n'))
        throw Error("关键字列表文件的路径中不能有回车或换行符，请先给文件或文件夹改名");
    Edit5->setText(path);
    repaint();
    std::string bytes = readKeywordFile(toFsPath(path));
    setPanelText(1, QString::number(countKeywordLines(bytes)));
    m_run.KeywordList = loadKeywordList(std::move(bytes));
    m_results->clear();
}

void TForm1::N2Click()
{
    m_search->Start();
}

void TForm1::N3Click()
{
    m_search->Stop();
}

void TForm1::Timer1Timer()
{
    m_search->Tick();
}

void TForm1::Button1Click()
{
    m_search->Button1Click();
}

void TForm1::BitBtn1Click()
{
    m_search->BitBtn1Click();
}

void TForm1::ExtractNumbers()
{
    // Adds each accepted number to the list, shows it and counts it.
    class ListSink : public NumberSink {
    public:
        explicit ListSink(TForm1& form)
            : m_form(form)
        {
        }
        bool dedupe() override { return m_form.CheckBox1->isChecked(); }
        bool contains(std::string_view number) override { return m_form.m_results->list().contains(number); }
        void add(std::string_view number) override
        {
            m_form.m_results->append(number);
            m_form.ListView1->scrollTo(m_form.m_results->index(m_form.m_results->rowCount() - 1));
            ++m_form.m_run.FoundCount;
            m_form.setPanelText(5, QString::number(m_form.m_run.FoundCount));
        }

    private:
        TForm1& m_form;
    };
    ListSink sink(*this);
    scanLines(m_run.PageLines, m_run.NumberPrefix1, m_run.NumberPrefix2, sink);
}

} // namespace kestrune
