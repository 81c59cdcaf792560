#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QTcpServer>

#include <optional>

namespace kestrune::test {

// A stand-in for the search engine on 127.0.0.1: "/baidu" answers with result pages in GBK,
// each holding two numbers of its own and one that every page has, and, while more pages remain,
// the line of page links. Every request for "/baidu" is recorded, and every other one apart.
// "/download" answers with a file to save. A page can be given a fault, as a real engine or the
// network in between has them.
class SearchSimulator : public QObject {
    Q_OBJECT
public:
    explicit SearchSimulator(quint16 port = 0, QObject* parent = nullptr);

    // "127.0.0.1:port", for KESTRUNE_SEARCH_HOST.
    QByteArray hostAndPort() const;
    // The address of page `pn` of `word`, as the program asks for it.
    QString pageUrl(const QByteArray& word, int pn) const;

    // The pages of a keyword, by its "word" as it arrives (percent-encoded). Page p (pn = 10 p)
    // holds the numbers first + 2 p and first + 2 p + 1. Other words get `defaultPages` pages
    // with numbers of their own.
    void addKeyword(const QByteArray& word, int pages, qint64 first);
    void setDefaultPages(int pages) { m_defaultPages = pages; }
    static QByteArray sharedNumber() { return "13900000000"; }

    // Hostile first pages. `html` (UTF-8) follows the results and the line of page links of the
    // keyword's first page. `padding` bytes of filler text may follow, sent as the connection
    // takes them, and then lastNumber(), which no other page holds.
    void setFirstPageExtra(const QByteArray& word, const QByteArray& html, qint64 padding = 0);
    static QByteArray lastNumber() { return "15999999999"; }

    // What goes wrong with the next `times` requests of a page.
    struct Fault {
        enum class Kind {
            // The page as usual.
            None,
            // The connection is reset without an answer.
            Reset,
            // As Reset, and the engine then takes no connection at all for `ms`: the requests
            // meanwhile are refused before they are made, and so not recorded.
            Down,
            // 503 Service Unavailable.
            Unavailable,
            // 429 Too Many Requests.
            TooManyRequests,
            // A redirect to "/verify?back=<the request>", a page wholly covered by a link (id
            // "back") that leads back to the requested address.
            Verify,
            // The page up to its numbers at once; its line of page links and its end `ms` later.
            Slow,
            // A script starts to spin for ever shortly after the page has loaded.
            Spin,
        };
        Kind kind = Kind::None;
        int times = 1;
        int ms = 0;
    };
    // The fault for page `pn` of `word`; it replaces one set before for that page.
    void setFault(const QByteArray& word, int pn, Fault fault);

    const QList<QByteArray>& requests() const { return m_requests; }
    const QList<QByteArray>& otherRequests() const { return m_otherRequests; }
    // How each of requests() was answered: "page", or the fault met: "reset", "down", "503",
    // "429", "verify", "slow", "spin" (the last two are pages too).
    const QList<QByteArray>& answers() const { return m_answers; }

private:
    void serve(QTcpSocket* socket);
    void sendPadding(QTcpSocket* socket);
    // Sends `padding` bytes of filler and `tail` after what was written, and ends the answer.
    void finishAnswer(QTcpSocket* socket, qint64 padding, const QByteArray& tail);
    // The page's bytes up to `tail`; `linksAt` is where its line of page links begins.
    QByteArray resultPage(
        const QByteArray& word, int pn, bool spin, qint64* padding, QByteArray* tail, qsizetype* linksAt) const;
    // The fault that the request for page `pn` of `word` meets, counted as met; nothing for none.
    std::optional<Fault> takeFault(const QByteArray& word, int pn);
    void listenAgainAfter(int ms);

    struct Keyword {
        int pages = 1;
        qint64 first = 13000000000;
    };
    struct Extra {
        QByteArray html;
        qint64 padding = 0;
    };
    QTcpServer m_server;
    QHash<QByteArray, Keyword> m_keywords;
    QHash<QByteArray, Extra> m_extras;
    QHash<QPair<QByteArray, int>, Fault> m_faults;
    QList<QByteArray> m_requests;
    QList<QByteArray> m_otherRequests;
    QList<QByteArray> m_answers;
    quint16 m_port = 0;
    int m_defaultPages = 1;
};

} // namespace kestrune::test
