#pragma once

#include "search/pageview.h"

#include <QUrl>

class QWebEngineLoadingInfo;
class QWebEngineView;
class QWebEngineProfile;

namespace kestrune {

// The page view on Qt WebEngine. The user can look at, scroll and click the pages it shows, so
// that a page asking for a person can be answered. Cookies are kept in the program's own
// profile across restarts.
class WebEnginePageView : public PageView {
    Q_OBJECT
public:
    // How long a read of the text waits for the page's renderer before it counts as empty.
    static constexpr int ReadTimeoutMs = 5000;
    // How long a read then waits for the renderer it has ended to be gone.
    static constexpr int EndRendererTimeoutMs = 2000;

    explicit WebEnginePageView(QWidget* parent = nullptr);
    ~WebEnginePageView() override;

    void navigate(const QString& url) override;
    bool holdsRequestedDocument() const override;

    // The web engine's view, started at the first use.
    QWebEngineView* view();
    bool engineStarted() const { return m_view != nullptr; }

    // The program's persistent web profile, shared by every view.
    static QWebEngineProfile* profile();

protected:
    std::optional<QString> readBodyText() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void endRenderer();
    void loadingChanged(const QWebEngineLoadingInfo& info);
    void takeTextAtLoad();

    QWebEngineView* m_view = nullptr;
    QUrl m_requested;
    bool m_committed = false; // the view's document is the answer to the request
};

// Whether `url` is on the host and path of `requested`, the same place whether by http or https.
bool samePlace(const QUrl& requested, const QUrl& url);

// Line breaks as CR LF: every LF that has no CR before it gets one.
QString withCrLf(const QString& text);

} // namespace kestrune
