#pragma once

#include "search/pageload.h"
#include "search/runstate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The search run: for each keyword from the confirmed position on, request the result pages one
// after another, read each page a fixed time after its request, pick its numbers, and follow
// the line of page links up to 75 pages; then the next keyword, until the list is used up or
// the user stops. A page that does not come is not read: the run stays on it, asking again
// after a growing wait while the network or the engine fails, holding while the engine asks for
// a person, and waiting past the tick for a page that is still loading.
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
    // The body text of the page the view holds now, with CR LF line breaks; "" for none, and
    // nothing when the page's renderer did not answer.
    virtual std::optional<std::u16string> pageText() = 0;
    // The text the page had when it finished loading, read the same way; "" for none.
    virtual std::u16string pageTextAtLoad() = 0;
    // Whether the view's document is the one last requested (its answer has arrived), loaded
    // or not.
    virtual bool holdsRequestedPage() = 0;

    virtual void saveProgress() = 0;

    // What the run is doing, for the tray icon's tooltip.
    virtual void showRunStatus(std::string_view text) = 0;
    // Draws the user's attention where the window is hidden or minimised: a tray message and the
    // taskbar entry.
    virtual void alertUser(std::string_view text) = 0;
};

// How long a run waits for a page that has not come.
struct RunWaits {
    // How long a page still loading at its tick is waited for.
    int slowPageMs = 60000;
    // The longest wait before a failed page is asked for again; the first is the interval.
    int retryCapMs = 600000;
};

class SearchRun {
public:
    static constexpr int FirstWaitMs = 10000;
    static constexpr int32_t PageStep = 10;
    static constexpr int32_t PageOffsetLimit = 750; // pn 0 to 740: 75 pages a keyword

    SearchRun(RunState& state, RunHost& host, RunWaits waits = {})
        : m_state(state)
        , m_host(host)
        , m_waits(waits)
    {
    }

    // The online test, the checks, the start position prompt, the set-up and the first page
    // request.
    void start();
    // The run ends after the page that is being waited for.
    void stop();
    // The page timer has run out: read the page and request the next, or finish; or, while the
    // run waits, the end of that wait.
    void tick();
    // The page view's request has ended so.
    void loadEnded(PageLoad result, int httpStatus);

    // Whether the run waits on its page beyond the ordinary tick.
    bool isHeld() const { return m_wait == Wait::Load || m_wait == Wait::Retry || m_wait == Wait::Person; }

private:
    enum class Wait {
        None, // no run, or a page read whatever became of its load
        Page, // the ordinary wait for the tick
        Load, // the tick came while the page was still loading
        Retry, // the page did not come: asked for again at the tick
        Person, // the engine asks for a person: held until the view is back on the page
    };

    void startKeyword();
    void requestPage();
    void navigateTo(const std::string& url);
    // The page's load has ended, or its wait ran out: read it, or wait for it.
    void afterLoad(PageLoad result, int httpStatus);
    void readPage();
    void retryLater(const std::string& what);
    void holdForPerson();
    // Ends the run: the timer stops and the progress file is saved.
    void finish();
    void showStatus(const std::string& waiting = {});

    RunState& m_state;
    RunHost& m_host;
    RunWaits m_waits;
    Wait m_wait = Wait::None;
    std::string m_url; // the page requested last
    std::optional<PageLoad> m_load; // how its load ended, once it has
    int m_loadStatus = 0;
    int m_retryWaitMs = 0; // the next retry's wait; 0 for the interval
};

} // namespace kestrune
