/*
 * Drives SearchRun through a fake main window whose page timer runs on simulated time. Each test
 * starts a run, lets milliseconds pass with advance, and checks the requested URLs, the panels,
 * boxes and commands, the collected numbers and the progress saves. FakeHost answers every host
 * call from scripted fields: input box answers, page text chosen by URL, and a queue of load
 * outcomes that navigate reports straight back through loadEnded. The second group builds the host
 * with explicit RunWaits to test retries after failed loads, redirects away from the result page,
 * slow pages, hung renderers and stops during a wait.
 */
#include "base/codepage.h"
#include "base/errors.h"
#include "expectthrow.h"
#include "search/extract.h"
#include "search/pagelines.h"
#include "search/query.h"
#include "search/resultlist.h"
#include "search/searchrun.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <set>

using namespace kestrune;

namespace {

using Commands = std::tuple<bool, bool, bool>; // start, stop, import
// These are the enabled states of start, stop and import. Idle is before any run, Waiting while a
// run is searching, and Stopped after a stop or a finish.
constexpr Commands Idle {true, true, true};
constexpr Commands Waiting {false, true, false};
constexpr Commands Stopped {true, false, true};

// The main window as the run sees it, with a timer that runs on the test's time.
class FakeHost : public RunHost {
public:
    // The run is built over the host's state and the host itself. Members are initialised in
    // declaration order, so state must stay declared before run.
    explicit FakeHost(RunWaits waits = {})
        : run(state, *this, waits)
    {
    }

    RunState state;
    SearchRun run;

    std::string address; // "" as when the host name does not resolve
    // The answers for successive input boxes, taken from the front. nullopt acts as Cancel.
    std::deque<std::optional<std::string>> entries;
    // Runs once while the next input box is open, so a test can let time pass inside the prompt.
    std::function<void()> whileInputOpen;
    std::vector<std::string> boxes;
    std::map<int, std::string> panels;
    Commands commands = Idle;
    std::vector<std::string> urls;
    std::vector<std::string> errors; // what the error box showed
    // Gives the text of a page by its URL. It is called with the last URL navigated to.
    std::function<std::u16string(const std::string& url)> pages;
    // How each request's load ends, in turn; a page comes when nothing is scripted, and an empty
    // entry leaves it loading.
    std::deque<std::optional<std::pair<PageLoad, int>>> loads;
    bool answers = true; // the renderer answers a read
    bool holdsPage = true; // the view's document is the one requested
    // What pageTextAtLoad returns. The run falls back to it when the renderer gives no answer at
    // the tick.
    std::u16string textAtLoad;
    std::string runStatus; // the tray icon's tooltip
    std::vector<std::string> alerts;
    bool failRead = false;
    bool failSave = false;
    int saves = 0;
    // -99 means no save has happened yet.
    int32_t savedKeywordPos = -99;
    int interval = 8; // the interval box
    ResultList results;
    bool dedupe = true;

    // The page timer
    bool armed = false;
    // The countdown length in milliseconds. While armed, remaining counts down to the next tick.
    int timerInterval = 8000;
    int remaining = 0;

    // Ends each keyword with CRLF, as a keyword file holds them, and builds the list from that
    // text.
    void setKeywords(const std::vector<std::string>& keywords)
    {
        std::string file;
        for (const std::string& keyword : keywords)
            file += keyword + "\r\n";
        state.keywords = KeywordList(file);
    }

    // Lets `ms` milliseconds pass; the timer fires whenever its countdown ends.
    void advance(int ms)
    {
        // Fires every tick whose countdown ends within ms. remaining is reset before tick, so an
        // interval change made by the tick restarts the countdown at the new length. For example,
        // with remaining 10000 and a tick that sets 3000, advance(12000) ticks once and leaves
        // 1000. A tick's exception is kept in errors, as the error box would show it, and does not
        // end the test.
        while (armed && ms >= remaining) {
            ms -= remaining;
            remaining = timerInterval;
            try {
                run.tick();
            } catch (const std::exception& e) {
                errors.push_back(e.what());
            }
        }
        // Only an armed timer counts down. A disarmed one gets a full interval again when it is
        // re-enabled.
        if (armed)
            remaining -= ms;
    }

    std::string localAddress() override { return address; }
    void information(std::string_view text) override { boxes.push_back("information:" + std::string(text)); }
    void message(std::string_view text) override { boxes.push_back("message:" + std::string(text)); }
    std::optional<std::string> inputBox(
        std::string_view caption, std::string_view prompt, std::string_view value) override
    {
        boxes.push_back("input:" + std::string(caption) + "|" + std::string(prompt) + "|" + std::string(value));
        // whileInputOpen is taken out before it is called, so it runs only once even if it opens
        // another box.
        if (auto during = std::exchange(whileInputOpen, nullptr))
            during();
        // A box with no scripted answer fails the test and then acts as Cancel.
        if (entries.empty()) {
            ADD_FAILURE() << "unexpected input box";
            return std::nullopt;
        }
        auto entry = entries.front();
        entries.pop_front();
        return entry;
    }
    void repaint() override { }
    void clearResults() override { results.clear(); }
    void setPanel(int panel, std::string_view text) override { panels[panel] = text; }
    void setCommands(bool start, bool stop, bool import) override { commands = {start, stop, import}; }
    void setTimerInterval(int milliseconds) override
    {
        // Setting the interval it already has leaves the running countdown alone. A different
        // value restarts an armed countdown at full length.
        if (milliseconds == timerInterval)
            return;
        timerInterval = milliseconds;
        if (armed)
            remaining = milliseconds;
    }
    void setTimerEnabled(bool enabled) override
    {
        // Enabling a timer that is already armed keeps its countdown going.
        if (enabled && !armed)
            remaining = timerInterval;
        armed = enabled;
    }
    int intervalSeconds() override { return interval; }
    void navigate(const std::string& url) override
    {
        urls.push_back(url);
        // With no scripted outcome the page comes with HTTP 200. An empty scripted entry reports
        // nothing, which leaves the page loading. Any outcome is reported inside navigate, before
        // it returns.
        std::optional<std::pair<PageLoad, int>> load = std::pair {PageLoad::Came, 200};
        if (!loads.empty()) {
            load = loads.front();
            loads.pop_front();
        }
        if (load)
            run.loadEnded(load->first, load->second);
    }
    std::optional<std::u16string> pageText() override
    {
        // failRead throws as a broken renderer would. Without answers there is no text, as from a
        // hung renderer. Otherwise it gives the scripted text for the last URL, or empty text when
        // nothing is scripted or nothing was requested.
        if (failRead)
            throw Error("Interface not supported");
        if (!answers)
            return std::nullopt;
        return pages && !urls.empty() ? pages(urls.back()) : std::u16string();
    }
    std::u16string pageTextAtLoad() override { return textAtLoad; }
    bool holdsRequestedPage() override { return holdsPage; }
    void showRunStatus(std::string_view text) override { runStatus = text; }
    void alertUser(std::string_view text) override { alerts.emplace_back(text); }
    void addPageNumbers() override
    {
        // The sink answers dedupe from the host and checks repeats against the result list. Each
        // number it adds is appended and counted in foundCount.
        struct Sink : NumberSink {
            FakeHost& host;
            explicit Sink(FakeHost& h)
                : host(h)
            {
            }
            bool dedupe() override { return host.dedupe; }
            bool contains(std::string_view n) override { return host.results.contains(n); }
            void add(std::string_view n) override
            {
                host.results.append(n);
                ++host.state.foundCount;
            }
        } sink(*this);
        // Scans the run's current page lines for numbers after either prefix.
        scanLines(state.pageLines, state.numberPrefix1, state.numberPrefix2, sink);
    }
    void saveProgress() override
    {
        // The tests expect this error's message to be "File access denied". A successful save
        // records the keyword position the run would store.
        if (failSave)
            throw InOutError(5);
        ++saves;
        savedKeywordPos = state.keywordPos;
    }
};

// Every result request is this base, then the encoded keyword, then pn (the result offset, 10 per
// page) and cl=3.
const std::string Base = "http://www.baidu.com/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=";

std::string url(const std::string& encodedWord, int pn)
{
    return Base + encodedWord + "&pn=" + std::to_string(pn) + "&cl=3";
}

int pnOf(const std::string& url)
{
    // Reads the number between "&pn=" and the next '&'.
    const size_t at = url.find("&pn=") + 4;
    return std::stoi(url.substr(at, url.find('&', at) - at));
}

std::string wordOf(const std::string& url)
{
    // Gives the keyword still encoded, e.g. "Q%26A+1" for " Q&A 1 ".
    const size_t at = url.find("word=") + 5;
    return url.substr(at, url.find('&', at) - at);
}

// A result page: some text, one number per result, and the line of page links while `links`.
std::u16string page(const std::vector<std::string>& numbers, bool links)
{
    std::u16string text = u"百度一下\r\n";
    for (const auto& n : numbers)
        text += u"联系电话：" + std::u16string(n.begin(), n.end()) + u"\r\n";
    // The run treats the page-link line as leading to a next page. A page without it is the
    // keyword's last.
    if (links)
        text += u"上一页 [1] 2 [3] [下一页]\r\n";
    return text;
}

class Run : public testing::Test {
protected:
    FakeHost host;
};

TEST_F(Run, StartRefusesWhenOfflineOrWithoutKeywords)
{
    host.address = "127.0.0.1";
    host.setKeywords({"k"});
    host.run.start();
    EXPECT_EQ(host.boxes, std::vector<std::string> {"information:您还没有连接到网上！"});
    EXPECT_TRUE(host.urls.empty());
    EXPECT_FALSE(host.armed);

    host.boxes.clear();
    host.address = "192.168.1.7";
    // With an address but no keywords, start throws before any box and leaves the commands idle.
    host.setKeywords({});
    EXPECT_THROW_MSG(host.run.start(), Error, "请先导入关键字列表文件");
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(host.commands, Idle);
}

struct PromptCase {
    std::optional<std::string> entry;
    const char* firstWord; // nullptr: no run
    const char* message; // nullptr: none
    const char* error; // nullptr: none
};

TEST_F(Run, StartPositionPrompt)
{
    // The prompt offers the current keywordPos, 3. Cancel and entries that are not integers change
    // nothing. Integers parse as in the progress file: leading blanks and $ hex are allowed, a
    // trailing blank is not. A negative entry starts at keyword 0. An entry at or past the keyword
    // count (5 of 5) shows a message and also starts at keyword 0.
    const PromptCase table[] = {
        {std::nullopt, nullptr, nullptr, nullptr},
        {"abc", nullptr, nullptr, "'abc' is not a valid integer value"},
        {"3 ", nullptr, nullptr, "'3 ' is not a valid integer value"},
        {"-3", "k0", nullptr, nullptr},
        {"5", "k0", "message:搜索断点位置超过关键字文件行数！", nullptr},
        {"99", "k0", "message:搜索断点位置超过关键字文件行数！", nullptr},
        {"4", "k4", nullptr, nullptr},
        {" $2", "k2", nullptr, nullptr},
        {"0", "k0", nullptr, nullptr},
    };
    for (const PromptCase& c : table) {
        FakeHost fresh;
        fresh.setKeywords({"k0", "k1", "k2", "k3", "k4"});
        fresh.state.keywordPos = 3;
        fresh.entries.push_back(c.entry);
        const std::string label = c.entry.value_or("(cancel)");
        if (c.error) {
            EXPECT_THROW_MSG(fresh.run.start(), ConvertError, c.error) << label;
        } else {
            fresh.run.start();
        }
        EXPECT_EQ(fresh.boxes.front(), "input:搜索参数设置|请输入关键字搜索断点位置        |3") << label;
        if (!c.firstWord) {
            EXPECT_EQ(fresh.state.keywordPos, 3) << label;
            EXPECT_TRUE(fresh.urls.empty()) << label;
            EXPECT_TRUE(fresh.panels.empty()) << label;
            EXPECT_EQ(fresh.commands, Idle) << label;
            continue;
        }
        ASSERT_EQ(fresh.urls.size(), 1u) << label;
        EXPECT_EQ(fresh.urls[0], url(c.firstWord, 0)) << label;
        // Panel 3 shows the one-based number of the keyword being searched, e.g. 5 for k4.
        EXPECT_EQ(fresh.panels[3], std::to_string(c.firstWord[1] - '0' + 1)) << label;
        EXPECT_EQ(fresh.boxes.size(), c.message ? 2u : 1u) << label;
        if (c.message) {
            EXPECT_EQ(fresh.boxes.back(), c.message);
        }
    }
}

TEST_F(Run, WalksPagesAndKeywordsPacedByTheTimer)
{
    // The first keyword is converted to CP936, so it is sent as its code-page bytes
    // percent-encoded. The second has its blanks trimmed, its '&' sent as %26 and its inner blank
    // sent as '+'.
    host.setKeywords({utf8ToCp936("手机号码"), " Q&A 1 "});
    host.interval = 3;
    host.pages = [](const std::string& u) {
        const int pn = pnOf(u);
        if (wordOf(u) == "Q%26A+1")
            return page({"15000000009", "13800000001"}, false);
        // 138000000 followed by 10 + pn differs on each page, while 15900000002 repeats on every
        // page. Page links stop at pn=20, so the first keyword gets three pages.
        return page({"138000000" + std::to_string(10 + pn), "15900000002"}, pn < 20);
    };
    host.entries.push_back("0");
    host.run.start();

    EXPECT_EQ(host.commands, Waiting);
    EXPECT_EQ(host.panels[5], "0");
    EXPECT_EQ(host.panels[6], "启动搜索请稍候...");
    EXPECT_EQ(host.panels[3], "1");
    EXPECT_TRUE(host.armed);
    // The first tick after a start comes 10 seconds later, whatever the interval box holds (3 s
    // here).
    EXPECT_EQ(host.timerInterval, 10000);

    // The first page is read 10 seconds after its request, whatever the interval box says.
    host.advance(9999);
    EXPECT_EQ(host.urls.size(), 1u);
    host.advance(1);
    EXPECT_EQ(host.urls.size(), 2u);
    EXPECT_EQ(host.panels[6], "正在搜索...");
    EXPECT_EQ(host.timerInterval, 3000);

    // Two ticks: reading pn=10 requests pn=20, and reading pn=20, which has no links, requests the
    // next keyword.
    host.advance(6000); // pages pn=10 and pn=20; the last has no links: the next keyword
    ASSERT_EQ(host.urls.size(), 4u);
    EXPECT_EQ(host.panels[3], "2");
    // The next keyword's first page waits the interval box's time, not 10 seconds.
    host.advance(2999);
    EXPECT_TRUE(host.saves == 0);
    // Reading the last keyword's page with no keyword left finishes the run. There is one save, at
    // position 2, the number of keywords used, and the timer is off.
    host.advance(1);

    const std::string chinese = "%CA%D6%BB%FA%BA%C5%C2%EB";
    EXPECT_EQ(
        host.urls, (std::vector<std::string> {url(chinese, 0), url(chinese, 10), url(chinese, 20), url("Q%26A+1", 0)}));
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(host.savedKeywordPos, 2);
    EXPECT_EQ(host.panels[6], "搜索已经结束!");
    EXPECT_EQ(host.commands, Stopped);
    EXPECT_FALSE(host.armed);
    EXPECT_EQ(host.state.pageOffset, 0);
    // The numbers of the whole run accumulate, without repeats.
    EXPECT_EQ(host.results.size(), 6u);
    EXPECT_EQ(host.state.foundCount, 6);

    // After a run that used up every keyword the prompt offers their number.
    host.entries.push_back("2");
    host.run.start();
    EXPECT_EQ(host.boxes.back(), "message:搜索断点位置超过关键字文件行数！");
    EXPECT_EQ(host.urls.back(), url(chinese, 0));
    EXPECT_TRUE(host.results.empty());
    EXPECT_EQ(host.panels[5], "0");
}

// The web view loads no URL longer than MaxUrlLength; the longest that a keyword asks for is its
// last page's (pn=740). A keyword past that gets an empty page, and the run goes on.
TEST_F(Run, KeywordTooLongForTheWebViewGetsAnEmptyPage)
{
    // room is the number of encoded keyword characters that fit into the pn=740 URL within
    // MaxUrlLength. Blanks around the keyword are trimmed before it is measured. Each high byte
    // takes three characters, so room/3+1 such bytes exceed room by at least one.
    const size_t room = MaxUrlLength - url("", 740).size();
    const std::pair<std::string, bool> table[] = {
        {std::string(room, 'a'), true}, {" \t" + std::string(room, 'a') + "  ", true}, // what is trimmed does not count
        {std::string(room + 1, 'a'), false}, {std::string(room / 3 + 1, '\xCA'), false}, // each byte sent as %CA
    };
    for (const auto& [keyword, fits] : table) {
        FakeHost fresh;
        fresh.setKeywords({keyword, "next"});
        // The blank page gives no numbers, and the next keyword's page gives one.
        fresh.pages = [](const std::string& u) { return u == "about:blank" ? u"" : page({"13800000001"}, false); };
        fresh.entries.push_back("0");
        fresh.run.start();
        ASSERT_EQ(fresh.urls.size(), 1u);
        if (fits) {
            EXPECT_EQ(fresh.urls[0], url(encodeKeyword(trimKeyword(keyword)), 0));
        } else {
            EXPECT_EQ(fresh.urls[0], "about:blank") << keyword.size();
        }
        // The first tick after 10 seconds moves on to "next" either way. Only a keyword that fit
        // adds its number.
        fresh.advance(10000);
        ASSERT_EQ(fresh.urls.size(), 2u);
        EXPECT_EQ(fresh.urls[1], url("next", 0));
        EXPECT_EQ(fresh.results.size(), fits ? 1u : 0u);
    }
}

TEST_F(Run, FollowsAKeywordForAtMost75Pages)
{
    // Every page has links, so only the limit of 75 pages (pn 0 to 740) ends the keyword.
    host.setKeywords({"k"});
    host.interval = 1;
    host.pages = [](const std::string&) { return page({}, true); };
    host.entries.push_back("0");
    host.run.start();
    // The 10 seconds to the first tick plus 80 one-second ticks is more than 75 pages need.
    host.advance(10000 + 80 * 1000);
    ASSERT_EQ(host.urls.size(), 75u);
    EXPECT_EQ(pnOf(host.urls.back()), 740);
    EXPECT_EQ(host.saves, 1);
    EXPECT_FALSE(host.armed);
}

TEST_F(Run, AHugePageIsReadUpToTheLimitAndTheRunGoesOn)
{
    host.setKeywords({"huge", "next"});
    host.interval = 1;
    // The first page of "huge" has one number and its links before filler that reaches
    // PageTextLimit, and a second number after the filler. Every other page has one number and no
    // links.
    host.pages = [](const std::string& u) {
        if (wordOf(u) != "huge" || pnOf(u) > 0)
            return page({"15000000002"}, false);
        std::u16string text = page({"13800000001"}, true);
        while (text.size() < PageTextLimit)
            text += u"填充文字 0123456789\r\n";
        return text + page({"13900000003"}, false);
    };
    host.entries.push_back("0");
    host.run.start();
    host.advance(10000);
    host.advance(2000);
    EXPECT_EQ(host.urls, (std::vector<std::string> {url("huge", 0), url("huge", 10), url("next", 0)}));
    EXPECT_TRUE(host.results.contains("13800000001"));
    EXPECT_FALSE(host.results.contains("13900000003")) << "past the limit";
    EXPECT_TRUE(host.results.contains("15000000002"));
}

TEST_F(Run, StopWhileAPageIsAwaitedReadsItThenFinishes)
{
    host.setKeywords({"k0", "k1", "k2"});
    host.interval = 3;
    // Every page has links and its own number, so without a stop the keyword would go on.
    host.pages = [](const std::string& u) { return page({"1380000000" + std::to_string(pnOf(u) / 10)}, true); };
    host.entries.push_back("0");
    host.run.start();
    host.advance(10000);
    ASSERT_EQ(host.urls.size(), 2u);

    // The stop switches the commands and the status at once but leaves the timer armed.
    host.run.stop();
    EXPECT_EQ(host.panels[6], "终止搜索...");
    EXPECT_EQ(host.commands, Stopped);
    EXPECT_TRUE(host.armed) << "the page being waited for is still read";

    host.advance(3000);
    EXPECT_EQ(host.urls.size(), 2u);
    EXPECT_EQ(host.results.size(), 2u) << "the last page's numbers are added";
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(host.savedKeywordPos, 1) << "the file will name keyword 0, the one in progress";
    EXPECT_EQ(host.panels[6], "搜索已经结束!");
    EXPECT_EQ(host.commands, Stopped);
    EXPECT_FALSE(host.armed);

    // Within the same program run, the next start offers the keyword after it.
    host.entries.push_back(std::nullopt);
    // Cancel, only to see the offered position: 1, the keyword after the stopped k0.
    host.run.start();
    EXPECT_EQ(host.boxes.back(), "input:搜索参数设置|请输入关键字搜索断点位置        |1");
}

TEST_F(Run, StoppingThenStartWhileThePendingTickComes)
{
    host.setKeywords({"k0", "k1"});
    host.interval = 3;
    host.pages = [](const std::string&) { return page({"13800000001"}, true); };
    host.entries.push_back("0");
    host.run.start();
    host.advance(10000);
    host.run.stop();

    // The stopped run's last tick comes while the prompt of the new start is open.
    host.whileInputOpen = [this] { host.advance(3000); };
    host.entries.push_back("1");
    host.run.start();
    EXPECT_EQ(host.saves, 1) << "the stopped run finished first";
    EXPECT_EQ(host.urls.back(), url("k1", 0));
    EXPECT_EQ(host.timerInterval, 10000);
    EXPECT_TRUE(host.armed);
    EXPECT_EQ(host.commands, Waiting);
    EXPECT_FALSE(host.state.stopRequested);
    EXPECT_EQ(host.panels[6], "启动搜索请稍候...");
}

TEST_F(Run, StoppingThenStartBeforeThePendingTick)
{
    host.setKeywords({"k0", "k1"});
    host.interval = 3;
    host.pages = [](const std::string&) { return page({"13800000001"}, false); };
    host.entries.push_back("0");
    host.run.start();
    // The stop comes 6 seconds into the first page's 10-second wait.
    host.advance(6000);
    host.run.stop();
    host.entries.push_back("1");
    host.run.start();
    // The countdown of the first page goes on (same interval): 4 seconds later one tick serves
    // the new run.
    EXPECT_EQ(host.urls, (std::vector<std::string> {url("k0", 0), url("k1", 0)}));
    host.advance(3999);
    EXPECT_EQ(host.saves, 0);
    host.advance(1);
    // That tick reads k1's linkless page and finishes the new run at keywordPos 2, with no further
    // request.
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(host.savedKeywordPos, 2);
    EXPECT_EQ(host.urls.size(), 2u);
}

TEST_F(Run, AnErrorInATickHaltsTheRun)
{
    host.setKeywords({"k0"});
    host.entries.push_back("0");
    host.run.start();
    // A page read that throws disarms the timer. The commands and status stay as they were during
    // the search, and the error is recorded as the error box would show it.
    host.failRead = true;
    host.advance(10000);
    EXPECT_EQ(host.errors, std::vector<std::string> {"Interface not supported"});
    EXPECT_FALSE(host.armed);
    EXPECT_EQ(host.commands, Waiting);
    EXPECT_EQ(host.panels[6], "正在搜索...");
    EXPECT_EQ(host.saves, 0);

    // Halted: Stop switches the commands; nothing finishes the halted run.
    host.run.stop();
    EXPECT_EQ(host.commands, Stopped);
    EXPECT_EQ(host.panels[6], "终止搜索...");
    EXPECT_EQ(host.saves, 0);

    // A new start runs as from idle.
    host.failRead = false;
    // After a halted run, the next start rearms the timer and runs to its finish as from idle.
    host.entries.push_back("0");
    host.run.start();
    host.advance(10000);
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(host.panels[6], "搜索已经结束!");
}

TEST_F(Run, AFailedSaveStopsTheFinish)
{
    host.setKeywords({"k0"});
    host.entries.push_back("0");
    host.run.start();
    // The save at the finish throws. The window is left showing a search in progress with the
    // timer off, and no finish status appears.
    host.failSave = true;
    host.advance(10000);
    EXPECT_EQ(host.errors, std::vector<std::string> {"File access denied"});
    EXPECT_FALSE(host.armed);
    EXPECT_EQ(host.panels[6], "正在搜索...");
    EXPECT_EQ(host.commands, Waiting);
}

TEST_F(Run, BlankKeywordAndAnEmptyPageEndTheKeywordAfterOnePage)
{
    // A keyword of only blanks is sent empty. No page text is scripted, so each page is empty and
    // has no links, and every keyword ends after one page.
    host.setKeywords({"  \t ", "k"});
    host.interval = 2;
    host.entries.push_back("0");
    host.run.start();
    host.advance(10000 + 2000);
    EXPECT_EQ(host.urls, (std::vector<std::string> {url("", 0), url("k", 0)}));
    EXPECT_EQ(host.saves, 1);
}

TEST_F(Run, StopBeforeAnyRunOnlySwitchesTheCommands)
{
    host.run.stop();
    EXPECT_TRUE(host.state.stopRequested);
    EXPECT_EQ(host.commands, Stopped);
    EXPECT_EQ(host.panels[6], "终止搜索...");
    EXPECT_FALSE(host.armed);
}

} // namespace

namespace {

std::pair<PageLoad, int> came()
{
    // The outcome of a page that came with HTTP 200.
    return {PageLoad::Came, 200};
}

// A page that does not come keeps the run on it: it is asked for again after a wait that starts
// at the interval and doubles up to the cap, and nothing is read from it; once it comes the run
// goes on as if nothing had happened, and the next failure waits the interval again.
TEST(RunWaits, APageThatDoesNotComeIsAskedForAgain)
{
    struct Case {
        std::pair<PageLoad, int> fault;
        const char* status; // panel 6 during a wait of 2 seconds
    };
    // Each kind of failed load has its own status text. A busy server's status names its HTTP
    // code, and every status names the wait in seconds.
    const Case table[] = {
        {{PageLoad::NetworkFailure, 0}, "网络连接失败，2秒后重试..."},
        {{PageLoad::ServerBusy, 503}, "搜索引擎繁忙(HTTP 503)，2秒后重试..."},
        {{PageLoad::ServerBusy, 429}, "搜索引擎繁忙(HTTP 429)，2秒后重试..."},
    };
    for (const Case& c : table) {
        // Here 5000 is the cap that the retry waits reach. 60000 is not reached, because no load
        // stays unfinished.
        FakeHost host(RunWaits {60000, 5000});
        host.setKeywords({"k0", "k1"});
        host.interval = 2;
        host.pages = [](const std::string& u) {
            const bool k0 = wordOf(u) == "k0";
            // k0's first page has links and its second does not, and k1's single page has none.
            // Each of the three pages has its own number.
            return page({k0 ? "1380000001" + std::to_string(pnOf(u) / 10) : "13800000020"}, k0 && pnOf(u) == 0);
        };
        // k0's second page fails four times, then comes; k1's first page fails once.
        host.loads = {came(), c.fault, c.fault, c.fault, c.fault, came(), c.fault};
        host.entries.push_back("0");
        host.run.start();
        // By now k0's first page is read and the request for its second has failed once.
        host.advance(10000 + 2000);
        ASSERT_EQ(host.urls.size(), 2u);
        EXPECT_EQ(host.panels[6], c.status);
        EXPECT_NE(host.runStatus.find(c.status), std::string::npos) << host.runStatus;
        // Counts the milliseconds until another request is made, then lets one regular interval
        // pass to the tick that handles it.
        const auto waitBeforeNextRequest = [&host] {
            const size_t before = host.urls.size();
            int waited = 0;
            while (host.urls.size() == before && waited < 3600 * 1000) {
                host.advance(1);
                ++waited;
            }
            host.advance(2000); // the interval to the tick of the new request
            return waited;
        };
        // The interval, twice as long, then the cap.
        EXPECT_EQ(waitBeforeNextRequest(), 2000);
        EXPECT_EQ(waitBeforeNextRequest(), 4000);
        EXPECT_EQ(waitBeforeNextRequest(), 5000);
        EXPECT_EQ(waitBeforeNextRequest(), 5000);
        // Seven requests: k0's first page, k0's second page five times, and k1's first page.
        ASSERT_EQ(host.urls.size(), 7u);
        EXPECT_EQ(std::set<std::string>(host.urls.begin() + 1, host.urls.begin() + 6).size(), 1u) << "the same page";
        EXPECT_EQ(host.results.size(), 2u) << "nothing is read from a page that did not come";
        EXPECT_EQ(host.urls.back(), url("k1", 0));
        // k1's first request failed too, and its wait starts again at the interval because a page
        // came in between.
        host.advance(2000);
        EXPECT_EQ(host.panels[6], c.status) << "after a page that came, the wait starts at the interval again";
        EXPECT_EQ(waitBeforeNextRequest(), 2000);
        EXPECT_EQ(host.saves, 1);
        // There is one number from each of the three pages, and the finish alerts the user once.
        EXPECT_EQ(host.results.size(), 3u);
        EXPECT_TRUE(host.alerts.size() == 1u && host.alerts[0] == "搜索已经结束!");
    }
}

TEST(RunWaits, FailedPagesAreAllReadInOrderOnceTheyCome)
{
    FakeHost host;
    host.setKeywords({"k0", "k1", "k2"});
    host.interval = 1;
    host.pages = [](const std::string& u) {
        // Each keyword's first page has links and its second does not. Each page's number is built
        // from the keyword digit and pn, so all six differ.
        return page({"138" + std::to_string(10000000 + (wordOf(u)[1] - '0') * 100 + pnOf(u))}, pnOf(u) == 0);
    };
    // The network is gone for a while in the middle of the run.
    host.loads = {came(), came(), {{PageLoad::NetworkFailure, 0}}, {{PageLoad::NetworkFailure, 0}},
        {{PageLoad::NetworkFailure, 0}}};
    host.entries.push_back("0");
    host.run.start();
    host.advance(10000 + 60000);
    std::vector<std::string> distinct;
    for (const std::string& u : host.urls)
        if (distinct.empty() || distinct.back() != u)
            distinct.push_back(u);
    // Repeated requests collapse to one, leaving each page once, in order.
    EXPECT_EQ(distinct,
        (std::vector<std::string> {
            url("k0", 0), url("k0", 10), url("k1", 0), url("k1", 10), url("k2", 0), url("k2", 10)}));
    EXPECT_EQ(host.results.size(), 6u);
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(host.savedKeywordPos, 3) << "the file ends at the last keyword";
    EXPECT_EQ(host.panels[6], "搜索已经结束!");
}

TEST(RunWaits, ARedirectAwayHoldsTheRunUntilTheViewIsBack)
{
    FakeHost host;
    host.setKeywords({"k0", "k1"});
    host.interval = 3;
    host.pages = [](const std::string& u) { return page({wordOf(u) == "k0" ? "13800000001" : "13800000002"}, false); };
    // k0's first load ends on a page other than the result page. That disarms the timer and alerts
    // the user with the status.
    host.loads = {{{PageLoad::RedirectedAway, 200}}};
    host.entries.push_back("0");
    host.run.start();
    host.advance(10000);
    EXPECT_FALSE(host.armed) << "no request while the engine asks for a person";
    EXPECT_EQ(host.panels[6], "搜索引擎要求验证，请在右边的网页中完成，完成后搜索自动继续...");
    EXPECT_EQ(host.alerts, std::vector<std::string> {host.panels[6]});
    // The tray tooltip shows the keyword progress, here keyword 1 of 2.
    EXPECT_NE(host.runStatus.find("关键字 1/2"), std::string::npos) << host.runStatus;
    host.advance(3600 * 1000);
    EXPECT_EQ(host.urls.size(), 1u);
    EXPECT_TRUE(host.results.empty());

    // The person's own pages in the view change nothing until one is the result page again.
    host.run.loadEnded(PageLoad::RedirectedAway, 200);
    host.run.loadEnded(PageLoad::NetworkFailure, 0);
    EXPECT_FALSE(host.armed);
    host.run.loadEnded(PageLoad::Came, 200);
    // Only a load that came rearms the timer for the regular interval.
    EXPECT_TRUE(host.armed);
    host.advance(2999);
    EXPECT_TRUE(host.results.empty());
    host.advance(1);
    EXPECT_TRUE(host.results.contains("13800000001")) << "the page the view came back to is read";
    EXPECT_EQ(host.urls.back(), url("k1", 0));
    host.advance(3000);
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(host.results.size(), 2u);
}

// A page still loading at its tick is waited for: it is read once it comes, or at the end of the
// wait as far as it came, or counted as failed when nothing of it arrived.
TEST(RunWaits, ASlowPageIsWaitedFor)
{
    enum class Then { Comes, WaitRunsOutHoldingIt, WaitRunsOutWithNothing };
    for (Then then : {Then::Comes, Then::WaitRunsOutHoldingIt, Then::WaitRunsOutWithNothing}) {
        // A page still loading at its tick is waited for 20 seconds here, the first of the two
        // RunWaits values.
        FakeHost host(RunWaits {20000, 600000});
        host.setKeywords({"k0"});
        host.interval = 2;
        host.pages = [](const std::string&) { return page({"13800000001"}, false); };
        // The first request stays loading. holdsPage tells whether the view holds any of it when
        // the wait runs out.
        host.loads = {std::nullopt};
        host.holdsPage = then != Then::WaitRunsOutWithNothing;
        host.entries.push_back("0");
        host.run.start();
        host.advance(10000);
        EXPECT_TRUE(host.results.empty()) << "not read while it loads";
        EXPECT_TRUE(host.armed);
        if (then == Then::Comes) {
            host.advance(5000);
            // A page that comes during the wait is read at once, without waiting for another tick.
            host.run.loadEnded(PageLoad::Came, 200);
            EXPECT_TRUE(host.results.contains("13800000001"));
            EXPECT_EQ(host.saves, 1);
            continue;
        }
        host.advance(19999);
        EXPECT_TRUE(host.results.empty());
        host.advance(1);
        if (then == Then::WaitRunsOutHoldingIt) {
            EXPECT_TRUE(host.results.contains("13800000001"));
            EXPECT_EQ(host.saves, 1);
        } else {
            // Nothing arrived, so the load counts as a network failure. The same URL is requested
            // again after the 2-second interval.
            EXPECT_EQ(host.panels[6], "网络连接失败，2秒后重试...");
            EXPECT_EQ(host.saves, 0);
            host.advance(2000);
            EXPECT_EQ(host.urls, (std::vector<std::string> {url("k0", 0), url("k0", 0)}));
        }
    }
}

TEST(RunWaits, AHungRendererAtTheTickGivesTheTextOfTheLoad)
{
    FakeHost host;
    host.setKeywords({"k0"});
    host.interval = 2;
    // The renderer gives no text at the tick, so the text captured when the load ended is read,
    // and its page links with it.
    host.answers = false;
    host.textAtLoad = page({"13800000001"}, true);
    host.entries.push_back("0");
    host.run.start();
    host.advance(10000);
    EXPECT_TRUE(host.results.contains("13800000001"));
    EXPECT_EQ(host.urls.back(), url("k0", 10)) << "its page links are read too";
}

// A stop during a wait ends the run at once; the progress file then names the keyword in
// progress, so that a resumed run searches it again.
TEST(RunWaits, AStopDuringAWaitEndsTheRunAtOnce)
{
    // Three ways the run can be waiting after k1's first request: a failed load, a redirect away,
    // and a load that never ends.
    const std::optional<std::pair<PageLoad, int>> faults[]
        = {std::pair {PageLoad::NetworkFailure, 0}, std::pair {PageLoad::RedirectedAway, 200}, std::nullopt};
    for (const auto& fault : faults) {
        FakeHost host;
        host.setKeywords({"k0", "k1", "k2"});
        host.interval = 2;
        host.pages = [](const std::string&) { return page({"13800000001"}, false); };
        host.loads = {came(), fault};
        host.entries.push_back("0");
        host.run.start();
        host.advance(10000 + 2000);
        ASSERT_EQ(host.urls.size(), 2u);
        EXPECT_EQ(host.saves, 0);
        // The stop itself saves and finishes, because no tick is coming that would finish the run.
        host.run.stop();
        EXPECT_EQ(host.saves, 1);
        EXPECT_EQ(host.savedKeywordPos, 2) << "k1, the keyword in progress, is the one last started";
        EXPECT_EQ(host.panels[6], "搜索已经结束!");
        EXPECT_FALSE(host.armed);
        EXPECT_EQ(host.commands, Stopped);
        // An hour of simulated time brings no tick and no request.
        host.advance(3600 * 1000);
        EXPECT_EQ(host.urls.size(), 2u) << "nothing more is requested";
    }
}

} // namespace
