#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <utility>

namespace kestrune::test {

// Stands in for the desktop's programs (browser, mail, whatever opens a scheme): records what
// reaches QDesktopServices for the given schemes while it lives.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    explicit OpenedUrls(
        QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")})
        : m_schemes(std::move(schemes))
    {
        for (const QString& scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~OpenedUrls() override
    {
        for (const QString& scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QStringList take() { return std::exchange(m_urls, {}); }

public slots:
    void open(const QUrl& url) { m_urls.append(url.toString()); }

private:
    QStringList m_schemes;
    QStringList m_urls;
};

} // namespace kestrune::test
