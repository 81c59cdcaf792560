#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>

namespace kestrune::test {

// A stand-in for the search engine on 127.0.0.1: "/baidu" answers with result pages in GBK,
// each holding two numbers of its own and one that every page has, and, while more pages remain,
// the line of page links. Every request for "/baidu" is recorded, and every other one apart.
// "/download" answers with a file to save.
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

    const QList<QByteArray>& requests() const { return m_requests; }
    const QList<QByteArray>& otherRequests() const { return m_otherRequests; }

private:
    void serve(QTcpSocket* socket);
    void sendPadding(QTcpSocket* socket);
    QByteArray resultPage(const QByteArray& word, int pn, qint64* padding, QByteArray* tail) const;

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
    QList<QByteArray> m_requests;
    QList<QByteArray> m_otherRequests;
    int m_defaultPages = 1;
};

} // namespace kestrune::test
