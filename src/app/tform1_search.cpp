// The main window's search commands: import, start, stop and the page cycle.
#include "ui/dialogs.h"
#include "ui/qtstrings.h"
#include "app/tform1.h"
#include "ui/tspinedit.h"
#include "search/extract.h"
#include "search/keywordfile.h"
#include "search/localaddress.h"
#include "search/resultlistmodel.h"
#include "search/resultlistview.h"
#include "app/runbinding.h"
#include "search/searchrun.h"
#include "search/webview.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace kestrune {

void TForm1::SpeedButton4Click()
{
    OpenDialog1.directory = QCoreApplication::applicationDirPath();
    const QString path = Dialogs::openFile(OpenDialog1);
    if (path.isEmpty())
        return;
    Edit5->setText(path);
    repaint();
    const std::string bytes = readKeywordFile(toFsPath(path));
    setPanelText(1, QString::number(countKeywordLines(bytes)));
    m_run.KeywordList = loadKeywordList(bytes);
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

std::string RunBinding::localAddress()
{
    return GetLocalAddress();
}

void RunBinding::information(std::string_view text)
{
    Dialogs::information(fromUtf8(text));
}

void RunBinding::message(std::string_view text)
{
    Dialogs::message(fromUtf8(text));
}

std::optional<std::string> RunBinding::inputBox(
    std::string_view caption, std::string_view prompt, std::string_view value)
{
    const auto entry = Dialogs::inputBox(fromUtf8(caption), fromUtf8(prompt), fromUtf8(value));
    if (!entry)
        return std::nullopt;
    return toCp936Bytes(*entry);
}

void RunBinding::repaint()
{
    m_form.repaint();
}

void RunBinding::clearResults()
{
    m_form.m_results->clear();
}

void RunBinding::setPanel(int panel, std::string_view text)
{
    m_form.setPanelText(panel, fromUtf8(text));
}

void RunBinding::setCommands(bool start, bool stop, bool import)
{
    m_form.SpeedButton2->setEnabled(start);
    m_form.SpeedButton3->setEnabled(stop);
    m_form.SpeedButton4->setEnabled(import);
}

void RunBinding::setTimerInterval(int milliseconds)
{
    // QTimer restarts an active countdown on any new interval; only a changed one should.
    if (m_form.Timer1->interval() != milliseconds)
        m_form.Timer1->setInterval(milliseconds);
}

void RunBinding::setTimerEnabled(bool enabled)
{
    if (!enabled)
        m_form.Timer1->stop();
    else if (!m_form.Timer1->isActive())
        m_form.Timer1->start();
}

int RunBinding::intervalSeconds()
{
    return m_form.SpinEdit1->readValue();
}

void RunBinding::navigate(const std::string& url)
{
    m_form.WebBrowser1->navigate(QString::fromLatin1(url.data(), qsizetype(url.size())));
}

std::u16string RunBinding::pageText()
{
    return m_form.WebBrowser1->bodyText().toStdU16String();
}

void RunBinding::showPageText(std::u16string_view text)
{
    m_form.Memo1->setPlainText(QString::fromUtf16(text.data(), qsizetype(text.size())));
}

void RunBinding::extractNumbers()
{
    m_form.ExtractNumbers();
}

void RunBinding::saveProgress()
{
    m_form.SaveProgress();
}

void RunBinding::clickButton1()
{
    m_form.clickFromCode(m_form.Button1);
}

void RunBinding::clickBitBtn1()
{
    m_form.clickFromCode(m_form.BitBtn1);
}

} // namespace kestrune
