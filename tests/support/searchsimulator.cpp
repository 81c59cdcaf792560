#include "searchsimulator.h"

#include "base/codepage.h"

#include <QTcpSocket>

#include <stdexcept>

namespace kestrune::test {

SearchSimulator::SearchSimulator(quint16 port, QObject* parent)
    : QObject(parent)
{
    if (!m_server.listen(QHostAddress::LocalHost, port))
        throw std::runtime_error("the search simulator cannot listen");
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QByteArray SearchSimulator::hostAndPort() const
{
    return "127.0.0.1:" + QByteArray::number(m_server.serverPort());
}

void SearchSimulator::addKeyword(const QByteArray& word, int pages, qint64 first)
{
    m_keywords.insert(word, Keyword {pages, first});
}

void SearchSimulator::serve(QTcpSocket* socket)
{
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    if (!request.contains("\r\n\r\n")) {
        socket->setProperty("request", request);
        return;
    }
    // "GET /baidu?...&word=...&pn=10&cl=3 HTTP/1.1"
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    const QByteArray target = words.value(1);
    QByteArray status = "200 OK";
    QByteArray body;
    if (target.startsWith("/baidu?")) {
        m_requests.append(target);
        QByteArray word;
        int pn = 0;
        for (const QByteArray& pair : target.mid(7).split('&')) {
            if (pair.startsWith("word="))
                word = pair.mid(5);
            else if (pair.startsWith("pn="))
                pn = pair.mid(3).toInt();
        }
        body = resultPage(word, pn);
    } else {
        status = "404 Not Found";
        body = "not found";
    }
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=gbk\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

QByteArray SearchSimulator::resultPage(const QByteArray& word, int pn) const
{
    const Keyword keyword
        = m_keywords.value(word, Keyword {m_defaultPages, 13000000000 + qint64(qHash(word) % 1000000) * 1000});
    const int page = pn / 10;
    std::string html = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
                       "<title>百度搜索</title></head><body><p>百度一下，找到相关结果约100个</p>";
    for (int i = 0; i < 2; ++i) {
        html += "<div><h3>结果 " + std::to_string(i + 1) + "</h3><p>联系电话："
            + std::to_string(keyword.first + 2 * page + i) + " 地址：北京市</p></div>";
    }
    html += "<div><p>客服 " + sharedNumber().toStdString() + "</p></div>";
    if (page + 1 < keyword.pages)
        html += page == 0 ? "<p>1 [2] [3] [下一页]</p>" : "<p>上一页 [1] 2 [3] [下一页]</p>";
    html += "</body></html>";
    const std::string gbk = utf8ToCp936(html);
    return QByteArray(gbk.data(), qsizetype(gbk.size()));
}

} // namespace kestrune::test
