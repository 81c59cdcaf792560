#include "searchsimulator.h"

#include "base/codepage.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <sys/socket.h>

#include <algorithm>

#include <stdexcept>

namespace kestrune::test {
namespace {

QByteArray gbk(const std::string& utf8)
{
    // The pages declare charset=gbk, so their text is converted before it is sent; the string's
    // size bounds the copy.
    const std::string bytes = utf8ToCp936(utf8);
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// Filler text in GBK, one short paragraph a line, as a page made huge might hold.
const QByteArray& fillerLine()
{
    // Built once, since every padded answer repeats it.
    static const QByteArray line = gbk("<div>填充文字 filler text 0123456789 填充文字 filler text</div>\n");
    return line;
}

// 1 MiB: the most filler queued at once before waiting for the reader.
constexpr qint64 PaddingChunk = 1 << 20;

// Closes the connection with a reset, as a firewall or an overloaded server does, instead of an
// orderly end.
void resetConnection(QTcpSocket* socket)
{
    // Linger on with a zero timeout makes the close send a reset instead of an orderly shutdown.
    const linger now {1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    // The object is freed later from the event loop, as this runs inside one of the socket's own
    // signals.
    socket->abort();
    socket->deleteLater();
}

QByteArray htmlEscaped(const QByteArray& text)
{
    // Latin-1 maps each byte to one character and back, so the bytes pass unchanged apart from the
    // escaped quotes, ampersands and angle brackets.
    return QString::fromLatin1(text).toHtmlEscaped().toLatin1();
}

// Whoever opens it sees a page wholly covered by its link back to `back`.
QByteArray verificationPage(const QByteArray& back)
{
    // The link fills the viewport, so a click anywhere on the page follows it back.
    return gbk("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
               "<title>安全验证</title></head><body><p>请完成验证后继续</p>"
               "<a id=\"back\" href=\""
        + htmlEscaped(back).toStdString()
        + "\" style=\"position: fixed; left: 0; top: 0; width: 100%; height: 100%\">我不是机器人</a>"
          "</body></html>");
}

const char* faultName(SearchSimulator::Fault::Kind kind)
{
    // These names are what answers() records for each request.
    switch (kind) {
    case SearchSimulator::Fault::Kind::None:
        return "page";
    case SearchSimulator::Fault::Kind::Reset:
        return "reset";
    case SearchSimulator::Fault::Kind::Down:
        return "down";
    case SearchSimulator::Fault::Kind::Unavailable:
        return "503";
    case SearchSimulator::Fault::Kind::TooManyRequests:
        return "429";
    case SearchSimulator::Fault::Kind::Verify:
        return "verify";
    case SearchSimulator::Fault::Kind::Slow:
        return "slow";
    case SearchSimulator::Fault::Kind::Spin:
        return "spin";
    }
    return "?";
}

} // namespace

SearchSimulator::SearchSimulator(quint16 port, QObject* parent)
    : QObject(parent)
{
    // Port 0 lets the system pick a free one.
    if (!m_server.listen(QHostAddress::LocalHost, port))
        throw std::runtime_error("the search simulator cannot listen");
    // The port actually bound, kept so that hostAndPort() and a listen again after a Down fault
    // use the same number.
    m_port = m_server.serverPort();
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several connections, so all pending ones are taken.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            // For a socket without padding, sendPadding() returns at once.
            connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { sendPadding(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QByteArray SearchSimulator::hostAndPort() const
{
    return "127.0.0.1:" + QByteArray::number(m_port);
}

QString SearchSimulator::pageUrl(const QByteArray& word, int pn) const
{
    // `word` goes in unchanged, so it is expected already percent-encoded; pn counts results, so
    // pageUrl("abc", 20) asks for page 2.
    return QString::fromLatin1("http://" + hostAndPort() + "/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=" + word
        + "&pn=" + QByteArray::number(pn) + "&cl=3");
}

void SearchSimulator::addKeyword(const QByteArray& word, int pages, qint64 first)
{
    m_keywords.insert(word, Keyword {pages, first});
}

void SearchSimulator::setFirstPageExtra(const QByteArray& word, const QByteArray& html, qint64 padding)
{
    m_extras.insert(word, Extra {html, padding});
}

void SearchSimulator::setFault(const QByteArray& word, int pn, Fault fault)
{
    m_faults.insert({word, pn}, fault);
}

std::optional<SearchSimulator::Fault> SearchSimulator::takeFault(const QByteArray& word, int pn)
{
    const auto fault = m_faults.find({word, pn});
    // A used-up fault keeps its entry with times 0; with times 3, three requests meet it and the
    // fourth gets the page.
    if (fault == m_faults.end() || fault->times <= 0)
        return std::nullopt;
    // Decremented through the iterator, so the count in the table itself drops.
    --fault->times;
    return *fault;
}

void SearchSimulator::listenAgainAfter(int ms)
{
    // The same port again, so that the program's address stays right; while the old connections
    // let go of it, the listen is tried again.
    QTimer::singleShot(ms, this, [this] {
        // While the old connections still hold the port, the listen fails and is tried again every
        // 100 ms.
        if (!m_server.listen(QHostAddress::LocalHost, m_port))
            listenAgainAfter(100);
    });
}

void SearchSimulator::serve(QTcpSocket* socket)
{
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    // Only the header is read; a request body is ignored.
    if (!request.contains("\r\n\r\n")) {
        socket->setProperty("request", request);
        return;
    }
    // Cleared so that a further request on the connection starts empty.
    socket->setProperty("request", QByteArray());
    // "GET /baidu?...&word=...&pn=10&cl=3 HTTP/1.1"
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    // A request line without a space gives an empty target, which ends as a 404.
    const QByteArray target = words.value(1);
    QByteArray status = "200 OK";
    QByteArray headers = "Content-Type: text/html; charset=gbk\r\n";
    QByteArray body;
    qint64 padding = 0;
    QByteArray tail;
    if (target.startsWith("/baidu?")) {
        m_requests.append(target);
        QByteArray word;
        int pn = 0;
        // mid(7) drops "/baidu?"; the word keeps its percent-encoding, so keywords and faults are
        // keyed that way; a missing or non-numeric pn counts as 0.
        for (const QByteArray& pair : target.mid(7).split('&')) {
            if (pair.startsWith("word="))
                word = pair.mid(5);
            else if (pair.startsWith("pn="))
                pn = pair.mid(3).toInt();
        }
        const std::optional<Fault> fault = takeFault(word, pn);
        // Appended for every "/baidu" request, Down and Reset included, so answers() stays one for
        // one with requests().
        m_answers.append(fault ? faultName(fault->kind) : "page");
        switch (fault ? fault->kind : Fault::Kind::None) {
        case Fault::Kind::Down:
            // New connections are refused until listenAgainAfter() succeeds; this already accepted
            // socket is reset below.
            m_server.close();
            listenAgainAfter(fault->ms);
            [[fallthrough]];
        case Fault::Kind::Reset:
            resetConnection(socket);
            return;
        case Fault::Kind::Unavailable:
            status = "503 Service Unavailable";
            headers += "Retry-After: 1\r\n";
            body = gbk("<html><body><p>服务器繁忙，请稍后再试</p></body></html>");
            break;
        case Fault::Kind::TooManyRequests:
            status = "429 Too Many Requests";
            headers += "Retry-After: 1\r\n";
            body = gbk("<html><body><p>请求过于频繁，请稍后再试</p></body></html>");
            break;
        case Fault::Kind::Verify:
            status = "302 Found";
            // The whole target becomes one query value, so its own & and = survive the trip
            // through /verify.
            headers += "Location: /verify?back=" + QUrl::toPercentEncoding(QString::fromLatin1(target)) + "\r\n";
            break;
        case Fault::Kind::None:
        case Fault::Kind::Slow:
        case Fault::Kind::Spin:
            qsizetype linksAt = 0;
            body = resultPage(word, pn, fault && fault->kind == Fault::Kind::Spin, &padding, &tail, &linksAt);
            if (fault && fault->kind == Fault::Kind::Slow) {
                // Everything from the line of page links on comes late.
                const QByteArray rest = body.mid(linksAt);
                body.truncate(linksAt);
                // The header announces the full length, including what the timer sends, so the
                // client waits instead of taking the page as ended.
                socket->write("HTTP/1.1 " + status + "\r\n" + headers
                    + "Content-Length: " + QByteArray::number(body.size() + rest.size() + padding + tail.size())
                    + "\r\nConnection: close\r\n\r\n" + body);
                // With the socket as context, a client gone first takes the late part with it.
                QTimer::singleShot(fault->ms, socket, [this, socket, rest, padding, tail] {
                    socket->write(rest);
                    finishAnswer(socket, padding, tail);
                });
                return;
            }
            break;
        }
    } else {
        m_otherRequests.append(target);
        if (target == "/download") {
            headers
                = "Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"a.bin\"\r\n";
            body = QByteArray(4096, 'x');
        } else if (target.startsWith("/verify?back=")) {
            body = verificationPage(QByteArray::fromPercentEncoding(target.mid(13)));
        } else {
            status = "404 Not Found";
            body = "not found";
        }
    }
    // E.g. a 2,000-byte body, 5,000,000 bytes of padding and a 40-byte tail announce 5,002,040.
    socket->write("HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: "
        + QByteArray::number(body.size() + padding + tail.size()) + "\r\nConnection: close\r\n\r\n" + body);
    finishAnswer(socket, padding, tail);
}

void SearchSimulator::finishAnswer(QTcpSocket* socket, qint64 padding, const QByteArray& tail)
{
    // The remaining padding lives on the socket, where sendPadding() picks it up on every
    // bytesWritten.
    if (padding > 0) {
        socket->setProperty("padding", padding);
        socket->setProperty("tail", tail);
        sendPadding(socket);
        return;
    }
    // disconnectFromHost() closes only once the queued bytes are written.
    socket->write(tail);
    socket->disconnectFromHost();
}

void SearchSimulator::sendPadding(QTcpSocket* socket)
{
    // The filler goes out a chunk at a time as the reader takes it, so that a huge page costs the
    // test's own process little.
    qint64 left = socket->property("padding").toLongLong();
    // Nothing is added while more than a chunk is queued, which keeps a huge answer's memory to
    // about two chunks.
    if (left <= 0 || socket->bytesToWrite() > PaddingChunk)
        return;
    const QByteArray& line = fillerLine();
    QByteArray chunk;
    chunk.reserve(PaddingChunk + line.size());
    // Whole lines are added until the chunk reaches 1 MiB or covers what is left, so it can
    // overshoot by less than one line.
    while (chunk.size() < PaddingChunk && chunk.size() < left)
        chunk += line;
    // Cut to `left` so the filler matches Content-Length exactly: 300 bytes left give one 300-byte
    // chunk ending mid-line.
    chunk.truncate(qsizetype(std::min<qint64>(chunk.size(), left)));
    left -= chunk.size();
    socket->setProperty("padding", left);
    socket->write(chunk);
    // The tail goes out only after the last filler byte.
    if (left == 0) {
        socket->write(socket->property("tail").toByteArray());
        socket->disconnectFromHost();
    }
}

QByteArray SearchSimulator::resultPage(
    const QByteArray& word, int pn, bool spin, qint64* padding, QByteArray* tail, qsizetype* linksAt) const
{
    // An unknown word's first number comes from its hash: a remainder of 42 gives 13000042000.
    const Keyword keyword
        = m_keywords.value(word, Keyword {m_defaultPages, 13000000000 + qint64(qHash(word) % 1000000) * 1000});
    // pn 20 is page 2, whose numbers are first + 4 and first + 5.
    const int page = pn / 10;
    std::string html = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
                       "<title>百度搜索</title></head><body><p>百度一下，找到相关结果约100个</p>";
    for (int i = 0; i < 2; ++i) {
        html += "<div><h3>结果 " + std::to_string(i + 1) + "</h3><p>联系电话："
            + std::to_string(keyword.first + 2 * page + i) + " 地址：北京市</p></div>";
    }
    html += "<div><p>客服 " + sharedNumber().toStdString() + "</p></div>";
    if (spin)
        html += "<script>addEventListener('load', function () { setTimeout(function () { for (;;) {} }, 50); "
                "});</script>";
    *linksAt = gbk(html).size();
    // linksAt was measured in GBK bytes just before this line, where a Slow answer splits. Links
    // appear only while a further page exists: with 3 pages, pages 0 and 1 have them and page 2
    // has none.
    if (page + 1 < keyword.pages)
        html += page == 0 ? "<p>1 [2] [3] [下一页]</p>" : "<p>上一页 [1] 2 [3] [下一页]</p>";
    std::string end = "</body></html>";
    // Extras go on the first page only, after its links.
    if (const auto extra = m_extras.find(word); page == 0 && extra != m_extras.end()) {
        html += extra->html.toStdString();
        *padding = extra->padding;
        // lastNumber() rides in the tail, so it arrives after all the filler and only a reader
        // that takes the whole page sees it.
        if (*padding > 0)
            end = "<p>联系电话：" + lastNumber().toStdString() + "</p>" + end;
    }
    *tail = gbk(end);
    // The tail is not part of the returned bytes; the callers send it after any padding.
    return gbk(html);
}

} // namespace kestrune::test
