#include "search/searchrun.h"

#include "base/codepage.h"
#include "base/constants.h"
#include "base/errors.h"
#include "base/intconv.h"
#include "search/pagelines.h"
#include "search/query.h"

namespace kestrune {

void SearchRun::start()
{
    if (m_host.localAddress() == "127.0.0.1") {
        m_host.information("您还没有连接到网上！");
        return;
    }
    if (m_state.keywords.empty())
        throw Error("请先导入关键字列表文件");

    const auto entry
        = m_host.inputBox("搜索参数设置", "请输入关键字搜索断点位置        ", std::to_string(m_state.keywordPos));
    if (!entry)
        return;
    m_state.keywordPos = strToInt(*entry);
    if (m_state.keywordPos < 0)
        m_state.keywordPos = 0;
    if (m_state.keywordPos != 0 && size_t(m_state.keywordPos) >= m_state.keywords.size()) {
        m_host.message("搜索断点位置超过关键字文件行数！");
        m_state.keywordPos = 0;
    }

    m_host.repaint();
    startKeyword();
    m_state.pageOffset = 0;
    m_state.stopRequested = false;
    m_state.morePages = true;
    m_state.foundCount = 0;
    m_state.pageLines.clear();
    m_host.clearResults();
    m_host.setCommands(false, true, false);
    m_host.setTimerInterval(FirstWaitMs);
    m_host.setPanel(5, std::to_string(m_state.foundCount));
    m_host.setPanel(6, "启动搜索请稍候...");
    requestPage();
}

void SearchRun::stop()
{
    m_state.stopRequested = true;
    m_host.setPanel(6, "终止搜索...");
    m_host.setCommands(true, false, true);
    // A page being waited for beyond its tick may never come: the run ends now. The keyword in
    // progress stays the one last started, so that a resumed run searches it again.
    if (isHeld())
        finish();
}

void SearchRun::tick()
{
    switch (m_wait) {
    case Wait::Retry:
        m_host.setTimerEnabled(false);
        m_host.setTimerInterval(m_host.intervalSeconds() * 1000);
        navigateTo(m_url);
        return;
    case Wait::Load:
        // The page is still loading past its wait: read it as far as it came if its answer has
        // arrived; otherwise it did not come.
        m_host.setTimerEnabled(false);
        m_host.setTimerInterval(m_host.intervalSeconds() * 1000);
        afterLoad(m_host.holdsRequestedPage() ? PageLoad::Came : PageLoad::NetworkFailure, 0);
        return;
    case Wait::Person:
        return; // no tick is armed while the run holds
    case Wait::None:
    case Wait::Page:
        break;
    }
    m_host.setPanel(6, "正在搜索...");
    m_host.setTimerEnabled(false);
    m_host.setTimerInterval(m_host.intervalSeconds() * 1000);
    if (m_wait == Wait::Page && !m_load) {
        m_wait = Wait::Load;
        m_host.setTimerInterval(m_waits.slowPageMs);
        m_host.setTimerEnabled(true);
        return;
    }
    afterLoad(m_wait == Wait::Page ? *m_load : PageLoad::Came, m_loadStatus);
}

void SearchRun::loadEnded(PageLoad result, int httpStatus)
{
    switch (m_wait) {
    case Wait::None:
    case Wait::Retry:
        return;
    case Wait::Page:
        // The request's own end counts; what a person does in the view after it changes nothing,
        // unless it brings the view back to the requested page (a verification answered at once).
        if (!m_load || (*m_load != PageLoad::Came && result == PageLoad::Came)) {
            m_load = result;
            m_loadStatus = httpStatus;
        }
        return;
    case Wait::Load:
        m_host.setTimerEnabled(false);
        m_host.setTimerInterval(m_host.intervalSeconds() * 1000);
        afterLoad(result, httpStatus);
        return;
    case Wait::Person:
        // The person answered and the engine sent the view back: that page is read after the
        // interval, as any other.
        if (result != PageLoad::Came)
            return;
        m_wait = Wait::Page;
        m_load = result;
        m_loadStatus = httpStatus;
        m_host.setPanel(6, "正在搜索...");
        m_host.setTimerInterval(m_host.intervalSeconds() * 1000);
        m_host.setTimerEnabled(true);
        showStatus();
        return;
    }
}

void SearchRun::startKeyword()
{
    const std::string_view keyword = trimKeyword(m_state.keywords.at(size_t(m_state.keywordPos)));
    m_state.numberPrefix1 = "13";
    m_state.numberPrefix2 = "15";
    ++m_state.keywordPos;
    // The keyword's last page has the longest URL. If the web view would refuse it, no URL is
    // built at all (a keyword of 100 MB would make one of 300 MB for every page): the keyword gets
    // an empty page in place of its first result page, and so no further page.
    const std::string host = searchHost();
    if (pageUrlLength(host, keyword, PageOffsetLimit - PageStep) > MaxUrlLength)
        m_state.queryBase.clear();
    else
        m_state.queryBase = queryBase(host, encodeKeyword(keyword));
}

void SearchRun::requestPage()
{
    const std::string url
        = m_state.queryBase.empty() ? std::string(BlankPageUrl) : pageUrl(m_state.queryBase, m_state.pageOffset);
    m_state.pageOffset += PageStep;
    m_host.setPanel(3, std::to_string(m_state.keywordPos));
    navigateTo(url);
}

void SearchRun::navigateTo(const std::string& url)
{
    m_url = url;
    m_wait = Wait::Page;
    // The empty page of a keyword too long to search needs no answer.
    m_load = url == BlankPageUrl ? std::optional(PageLoad::Came) : std::nullopt;
    m_loadStatus = 0;
    try {
        m_host.navigate(url);
    } catch (...) {
        // A failed navigation leaves the view as it is; the tick finds no answer.
    }
    m_host.setTimerEnabled(true);
    showStatus();
}

void SearchRun::afterLoad(PageLoad result, int httpStatus)
{
    switch (result) {
    case PageLoad::Came:
        m_retryWaitMs = 0;
        readPage();
        return;
    case PageLoad::NetworkFailure:
        retryLater("网络连接失败");
        return;
    case PageLoad::ServerBusy:
        retryLater("搜索引擎繁忙(HTTP " + std::to_string(httpStatus) + ")");
        return;
    case PageLoad::RedirectedAway:
        holdForPerson();
        return;
    }
}

void SearchRun::readPage()
{
    m_wait = Wait::None;
    // A renderer that does not answer at the tick (a page whose script spins) loses nothing: the
    // text it had when the page finished loading is read in its place.
    std::u16string text = m_host.pageText().value_or(std::u16string());
    if (text.empty())
        text = m_host.pageTextAtLoad();
    limitPageText(text);
    std::vector<std::string> lines = splitPageLines(toCp936(text));

    m_state.morePages = hasPageLinks(lines) && m_state.pageOffset < PageOffsetLimit;
    m_state.pageLines = std::move(lines);
    m_host.addPageNumbers();

    if (m_state.morePages) {
        if (m_state.stopRequested)
            finish();
        else
            requestPage();
        return;
    }
    m_state.pageOffset = 0;
    if (size_t(std::max(m_state.keywordPos, 0)) >= m_state.keywords.size() || m_state.stopRequested) {
        finish();
        return;
    }
    startKeyword();
    requestPage();
}

void SearchRun::retryLater(const std::string& what)
{
    if (m_state.stopRequested) {
        finish();
        return;
    }
    // Exponential backoff: the interval, then twice as long each time, up to the cap.
    const int waitMs = m_retryWaitMs > 0 ? m_retryWaitMs : m_host.intervalSeconds() * 1000;
    m_retryWaitMs = int(std::min<int64_t>(int64_t(waitMs) * 2, std::max(m_waits.retryCapMs, waitMs)));
    m_wait = Wait::Retry;
    m_host.setTimerInterval(waitMs);
    m_host.setTimerEnabled(true);
    const std::string status = what + "，" + std::to_string((waitMs + 999) / 1000) + "秒后重试...";
    m_host.setPanel(6, status);
    showStatus(status);
}

void SearchRun::holdForPerson()
{
    if (m_state.stopRequested) {
        finish();
        return;
    }
    m_wait = Wait::Person;
    m_host.setTimerEnabled(false);
    const std::string status = "搜索引擎要求验证，请在右边的网页中完成，完成后搜索自动继续...";
    m_host.setPanel(6, status);
    showStatus(status);
    m_host.alertUser(status);
}

void SearchRun::finish()
{
    m_wait = Wait::None;
    m_host.setTimerEnabled(false);
    m_host.saveProgress();
    m_host.setPanel(6, "搜索已经结束!");
    m_host.repaint();
    m_host.setCommands(true, false, true);
    showStatus("搜索已经结束!");
    m_host.alertUser("搜索已经结束!");
}

void SearchRun::showStatus(const std::string& waiting)
{
    std::string text = "关键字 " + std::to_string(m_state.keywordPos) + "/" + std::to_string(m_state.keywords.size())
        + "，手机号码 " + std::to_string(m_state.foundCount);
    if (!waiting.empty())
        text += "\n" + waiting;
    m_host.showRunStatus(text);
}

} // namespace kestrune
