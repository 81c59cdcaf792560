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
// window's page timer and in the enabled state of its Start, Stop and Import commands.
namespace kestrune {

// What the run needs of the outside: the boxes, the status panels and commands, the result list,
// the page timer, the page view and the progress file. Texts of the program are UTF-8; data is
// code page 936.
class RunHost {
public:
    virtual ~RunHost() = default;

    // The machine's own address, for the online check.
    virtual std::string localAddress() = 0;

    virtual void information(std::string_view text) = 0;
    virtual void message(std::string_view text) = 0;
    // The one-line input box; nothing when cancelled. The entry comes back in code page 936.
    virtual std::optional<std::string> inputBox(
        std::string_view caption, std::string_view prompt, std::string_view value)
        = 0;

    virtual void repaint() = 0;
    virtual void setPanel(int panel, std::string_view text) = 0;
    virtual void setCommands(bool start, bool stop, bool import) = 0;

    virtual void clearResults() = 0;
    // Adds the numbers of RunState::pageLines to the result list.
    virtual void addPageNumbers() = 0;

    // The page timer: a new interval restarts an armed countdown; enabling an armed timer
    // changes nothing.
    virtual void setTimerInterval(int milliseconds) = 0;
    virtual void setTimerEnabled(bool enabled) = 0;
    // The interval box, in seconds, within 1..1000.
    virtual int intervalSeconds() = 0;

    virtual void navigate(const std::string& url) = 0;
    // The body text of the page the view holds now, with CR LF line breaks; "" for none.
    virtual std::u16string pageText() = 0;

    virtual void saveProgress() = 0;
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

    // The online test, the checks, the start position prompt, the set-up and the first page
    // request.
    void start();
    // The run ends after the page that is being waited for.
    void stop();
    // The page timer has run out: read the page and request the next, or finish.
    void tick();

private:
    void startKeyword();
    void requestPage();
    void readPage();
    // Ends the run: the timer stops and the progress file is saved.
    void finish();

    RunState& m_state;
    RunHost& m_host;
};

} // namespace kestrune
