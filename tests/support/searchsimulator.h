#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>

namespace kestrune::test {

// A stand-in for the search engine on 127.0.0.1: "/baidu" answers with result pages in GBK,
// each holding two numbers of its own and one that every page has, and, while more pages remain,
// the line of page links. Every request for "/baidu" is recorded.
class SearchSimulator : public QObject {
    Q_OBJECT
public:
    explicit SearchSimulator(quint16 port = 0, QObject* parent = nullptr);

    // "127.0.0.1:port", for KESTRUNE_SEARCH_HOST.
    QByteArray hostAndPort() const;

    // The pages of a keyword, by its "word" as it arrives (percent-encoded). Page p (pn = 10 p)
    // holds the numbers first + 2 p and first + 2 p + 1. Other words get `defaultPages` pages
    // with numbers of their own.
    void addKeyword(const QByteArray& word, int pages, qint64 first);
    void setDefaultPages(int pages) { m_defaultPages = pages; }
    static QByteArray sharedNumber() { return "13900000000"; }

    const QList<QByteArray>& requests() const { return m_requests; }

private:
    void serve(QTcpSocket* socket);
    QByteArray resultPage(const QByteArray& word, int pn) const;

    struct Keyword {
        int pages = 1;
        qint64 first = 13000000000;
    };
    QTcpServer m_server;
    QHash<QByteArray, Keyword> m_keywords;
    QList<QByteArray> m_requests;
    int m_defaultPages = 1;
};

} // namespace kestrune::test
