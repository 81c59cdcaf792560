/*
 * Forwards each request of the search run to the main window's widgets and dialogs, converting
 * text on the way: UTF-8 to QString for boxes and status panels, input-box answers to CP936 bytes,
 * URLs read as Latin-1 and page text kept as UTF-16. The run drives the page timer through
 * setTimerInterval and setTimerEnabled, and its two hidden steps through clickButton1 and
 * clickBitBtn1, whose errors come back out of the call.
 */
#include "app/runbinding.h"

#include "app/tform1.h"
#include "search/localaddress.h"
#include "search/resultlistmodel.h"
#include "search/webview.h"
#include "ui/dialogs.h"
#include "ui/qtstrings.h"
#include "ui/tspinedit.h"

#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

namespace kestrune {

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

// A cancelled box gives nullopt; an answer goes back as CP936 bytes, not as UTF-8 like the text
// that comes in.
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

// Enabling a timer that already runs leaves it alone, so its countdown is not restarted.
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

// Each byte of the URL becomes one character.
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

// clickFromCode rethrows whatever the step's handler threw, so a failure reaches the search run
// that asked for the step.
void RunBinding::clickButton1()
{
    m_form.clickFromCode(m_form.Button1);
}

void RunBinding::clickBitBtn1()
{
    m_form.clickFromCode(m_form.BitBtn1);
}

} // namespace kestrune
