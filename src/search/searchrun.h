#pragma once

#include "search/runstate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The search run: for each keyword from the confirmed position on, request the result pages one
// after another, read each page a fixed time after its request, pick its numbers, and follow
// the line of page links up to 75 pages; then the next keyword, until the list is used up or
// the user stops. The run has no state of its own beyond RunState: the rest lives in the
// window's timer and in the enabled state of its Start, Stop and Import commands.
namespace kestrune {

// What the run needs of the main window. Texts of the program are UTF-8; data is code page 936.
class RunHost {
public:
    virtual ~RunHost() = default;

    virtual std::string localAddress() = 0;
    virtual void information(std::string_view text) = 0;
    virtual void message(std::string_view text) = 0;
    // The one-line input box; nothing when cancelled. The entry comes back in code page 936.
    virtual std::optional<std::string> inputBox(
        std::string_view caption, std::string_view prompt, std::string_view value)
        = 0;

    virtual void repaint() = 0;
    virtual void clearResults() = 0;
    virtual void setPanel(int panel, std::string_view text) = 0;
    virtual void setCommands(bool start, bool stop, bool import) = 0;

    // The page timer: a new interval restarts an armed countdown; enabling an armed timer
    // changes nothing.
    virtual void setTimerInterval(int milliseconds) = 0;
    virtual void setTimerEnabled(bool enabled) = 0;
    // The interval box, in seconds, within 1..1000.
    virtual int intervalSeconds() = 0;

    virtual void navigate(const std::string& url) = 0;
    // The body text of the page the view holds now, with CR LF line breaks; "" for none.
    virtual std::u16string pageText() = 0;
    virtual void showPageText(std::u16string_view text) = 0;

    virtual void extractNumbers() = 0;
    virtual void saveProgress() = 0;
    // Raise the two run steps by clicking their buttons; an error of the step comes back out.
    virtual void clickButton1() = 0;
    virtual void clickBitBtn1() = 0;
};

class SearchRun {
public:
    static constexpr int FirstWaitMs = 10000;
    static constexpr int32_t PageStep = 10;
    static constexpr int32_t PageOffsetLimit = 750; // pn 0 to 740: 75 pages a keyword

    SearchRun(RunState& state, RunHost& host)
        : m_state(state)
        , m_host(host)
    {
    }

    // Start: the online test, the checks, the start position prompt, the set-up and the first
    // page request.
    void Start();
    // Stop: the run ends after the page that is being waited for.
    void Stop();
    // A wait has ended: read the page and move on.
    void Tick();

    // The two run steps behind the hidden buttons.
    void Button1Click();
    void BitBtn1Click();

    void StartKeyword();
    void RequestPage();
    void ScanResultPage();

private:
    RunState& m_state;
    RunHost& m_host;
};

} // namespace kestrune
