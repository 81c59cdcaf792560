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
}

void SearchRun::tick()
{
    m_host.setPanel(6, "正在搜索...");
    m_host.setTimerEnabled(false);
    m_host.setTimerInterval(m_host.intervalSeconds() * 1000);
    readPage();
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
    try {
        m_host.navigate(url);
    } catch (...) {
        // A failed navigation leaves the view as it is; the tick reads it all the same.
    }
    m_host.setTimerEnabled(true);
}

void SearchRun::readPage()
{
    std::u16string text = m_host.pageText();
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

void SearchRun::finish()
{
    m_host.setTimerEnabled(false);
    m_host.saveProgress();
    m_host.setPanel(6, "搜索已经结束!");
    m_host.repaint();
    m_host.setCommands(true, false, true);
}

} // namespace kestrune
