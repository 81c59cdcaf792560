#include "search/searchrun.h"

#include "base/codepage.h"
#include "base/constants.h"
#include "base/errors.h"
#include "base/intconv.h"
#include "search/pagelines.h"
#include "search/query.h"

namespace kestrune {

void SearchRun::Start()
{
    if (m_host.localAddress() == "127.0.0.1") {
        m_host.information("您还没有连接到网上！");
        return;
    }
    if (m_state.KeywordList.empty())
        throw Error("请先导入关键字列表文件");

    const auto entry
        = m_host.inputBox("搜索参数设置", "请输入关键字搜索断点位置        ", std::to_string(m_state.KeywordPos));
    if (!entry)
        return;
    m_state.KeywordPos = strToInt(*entry);
    if (m_state.KeywordPos < 0)
        m_state.KeywordPos = 0;
    if (m_state.KeywordPos != 0 && size_t(m_state.KeywordPos) >= m_state.KeywordList.size()) {
        m_host.message("搜索断点位置超过关键字文件行数！");
        m_state.KeywordPos = 0;
    }

    m_host.repaint();
    m_host.clearResults();
    StartKeyword();
    m_state.PageOffset = 0;
    m_state.StopRequested = false;
    m_state.MorePages = true;
    m_state.FoundCount = 0;
    m_state.PageLines.clear();
    m_host.clearResults();
    m_host.setCommands(false, true, false);
    m_host.setTimerInterval(FirstWaitMs);
    m_host.setPanel(5, std::to_string(m_state.FoundCount));
    m_host.setPanel(6, "启动搜索请稍候...");
    try {
        m_host.clickButton1();
    } catch (...) {
        // The first request's failures are not reported; the tick reads whatever the view holds.
    }
}

void SearchRun::StartKeyword()
{
    const std::string_view keyword = trimKeyword(m_state.KeywordList.at(size_t(m_state.KeywordPos)));
    m_state.NumberPrefix1 = "13";
    m_state.NumberPrefix2 = "15";
    ++m_state.KeywordPos;
    // The keyword's last page has the longest URL. If the web view would refuse it, no URL is
    // built at all (a keyword of 100 MB would make one of 300 MB for every page): the keyword gets
    // an empty page in place of its first result page, and so no further page.
    const std::string host = searchHost();
    if (pageUrlLength(host, keyword, PageOffsetLimit - PageStep) > MaxUrlLength)
        m_state.QueryBase.clear();
    else
        m_state.QueryBase = queryBase(host, encodeKeyword(keyword));
}

void SearchRun::RequestPage()
{
    const std::string url
        = m_state.QueryBase.empty() ? std::string(BlankPageUrl) : pageUrl(m_state.QueryBase, m_state.PageOffset);
    m_state.PageOffset += PageStep;
    m_host.setPanel(3, std::to_string(m_state.KeywordPos));
    try {
        m_host.navigate(url);
    } catch (...) {
        // A failed navigation leaves the view as it is; the tick reads it all the same.
    }
    m_host.setTimerEnabled(true);
}

void SearchRun::Button1Click()
{
    if (!m_state.MorePages || m_state.StopRequested) {
        m_host.clickBitBtn1();
        return;
    }
    RequestPage();
}

void SearchRun::Tick()
{
    m_host.setPanel(6, "正在搜索...");
    m_host.setTimerEnabled(false);
    m_host.setTimerInterval(m_host.intervalSeconds() * 1000);
    ScanResultPage();
}

void SearchRun::ScanResultPage()
{
    m_host.showPageText({});
    std::u16string text = m_host.pageText();
    limitPageText(text);
    m_host.showPageText(text);
    std::vector<std::string> lines = splitPageLines(toCp936(text));

    m_state.MorePages = hasPageLinks(lines);
    if (m_state.PageOffset >= PageOffsetLimit)
        m_state.MorePages = false;
    m_state.PageLines = std::move(lines);
    m_host.extractNumbers();

    if (m_state.MorePages) {
        if (m_state.StopRequested)
            m_host.clickBitBtn1();
        else
            RequestPage();
        return;
    }
    m_state.PageOffset = 0;
    if (size_t(std::max(m_state.KeywordPos, 0)) >= m_state.KeywordList.size() || m_state.StopRequested) {
        m_host.clickBitBtn1();
        return;
    }
    StartKeyword();
    RequestPage();
}

void SearchRun::BitBtn1Click()
{
    m_host.setTimerEnabled(false);
    m_host.saveProgress();
    m_host.setPanel(6, "搜索已经结束!");
    m_host.repaint();
    m_host.setCommands(true, false, true);
}

void SearchRun::Stop()
{
    m_state.StopRequested = true;
    m_host.setPanel(6, "终止搜索...");
    m_host.setCommands(true, false, true);
}

} // namespace kestrune
