/*
 * Checks and splits the head of one HTTP/1.0 or 1.1 request at the start of a byte buffer, and
 * looks up its headers, cookies and form fields. parse finds the blank line, checks that lines end
 * in CR LF, reads the request line and then each header, and counts a body of Content-Length
 * bytes. It fills the request only when all of that is in the buffer. Nothing is kept between
 * calls except the status that fail records, so the caller passes the whole unconsumed buffer each
 * time.
 */
#include "web/httprequest.h"

#include <QUrlQuery>

namespace {

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    static constexpr char Others[] = "!#$%&'*+-.^_`|~";
    for (const char o : Others) {
        // The loop also visits the array's closing '\0'. Without this test, a NUL byte would count
        // as a token character.
        if (o != '\0' && c == o)
            return true;
    }
    return false;
}

bool isToken(const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

// Visible ASCII, space and tab; no other control character and nothing above 0x7e.
bool isFieldValue(const QByteArray& text)
{
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Tab passes. DEL and every byte from 0x80 up fail, because the byte is read as unsigned.
        if ((u < 0x20 && u != '\t') || u >= 0x7f)
            return false;
    }
    return true;
}

// Visible ASCII only: a target carries anything else percent-encoded.
bool isTarget(const QByteArray& text)
{
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Space fails too, since a space would end the target on the request line. Only
        // origin-form passes, so "*" or an absolute URL is refused with 400.
        if (u <= 0x20 || u >= 0x7f)
            return false;
    }
    return text.startsWith('/');
}

} // namespace

QByteArray HttpRequest::header(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first == name)
            return h.second;
    }
    return {};
}

QString HttpRequest::field(const QByteArray& encoded, const QString& name)
{
    QByteArray text = encoded;
    // QUrlQuery does not turn '+' into a space, so that is done here, before percent-decoding:
    // "q=1+2%2B3" gives "1 2+3".
    text.replace('+', ' ');
    const QUrlQuery query(QString::fromLatin1(text));
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

QByteArray HttpRequest::cookie(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first != "cookie")
            continue;
        // Every Cookie header is searched pair by pair: "a=1; sid=xyz" yields "xyz" for sid. A
        // pair without '=' or with an empty name is skipped, and names match case-sensitively.
        for (const QByteArray& part : h.second.split(';')) {
            const QByteArray pair = part.trimmed();
            const qsizetype equals = pair.indexOf('=');
            if (equals > 0 && pair.left(equals) == name)
                return pair.mid(equals + 1);
        }
    }
    return {};
}

HttpRequestParser::Outcome HttpRequestParser::parse(const QByteArray& buffer, HttpRequest* request,
                                                    qsizetype* consumed)
{
    m_status = 0;
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        // A request line that has come whole can be judged before its headers.
        const qsizetype lineEnd = buffer.indexOf("\r\n");
        // lineEnd is -1 while no line is whole. The extra 32 bytes leave room for the method and
        // version around the target, so with the default 2048 a request line longer than 2080
        // bytes fails here.
        if (lineEnd > m_limits.maxTargetBytes + 32)
            return fail(414);
        // Until the blank line comes, the whole buffer counts against the head's limit: 8192 bytes
        // with no blank line gives 431.
        return buffer.size() >= m_limits.maxHeaderBytes ? fail(431) : Outcome::NeedMore;
    }
    if (headEnd + 4 > m_limits.maxHeaderBytes)
        return fail(431);
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    // Every line ends in CR LF: a bare LF is refused, not guessed at.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (!lines.at(i).endsWith('\r'))
            return fail(400);
    }
    const QList<QByteArray> requestLine = lines.first().chopped(lines.size() > 1 ? 1 : 0).split(' ');
    if (requestLine.size() != 3 || !isToken(requestLine.at(0)))
        return fail(400);
    const QByteArray& target = requestLine.at(1);
    if (target.size() > m_limits.maxTargetBytes)
        return fail(414);
    if (!isTarget(target))
        return fail(400);
    const QByteArray& version = requestLine.at(2);
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return version.startsWith("HTTP/") ? fail(505) : fail(400);

    HttpRequest r;
    r.method = requestLine.at(0);
    const qsizetype question = target.indexOf('?');
    r.path = question < 0 ? target : target.left(question);
    r.query = question < 0 ? QByteArray() : target.mid(question + 1);
    r.keepAlive = version == "HTTP/1.1";
    if (lines.size() - 1 > m_limits.maxHeaders)
        return fail(431);
    std::optional<qsizetype> length;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = i + 1 < lines.size() ? lines.at(i).chopped(1) : lines.at(i);
        const qsizetype colon = line.indexOf(':');
        // A name with a space before its colon, or a folded line, is how requests get smuggled.
        if (colon <= 0)
            return fail(400);
        QByteArray name = line.left(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (!isToken(name) || !isFieldValue(value))
            return fail(400);
        // Any Transfer-Encoding is refused, so a body's length only ever comes from
        // Content-Length.
        if (name == "transfer-encoding")
            return fail(501);
        if (name == "content-length") {
            bool ok = !value.isEmpty();
            for (const char c : value)
                ok = ok && c >= '0' && c <= '9';
            // At most 12 digits, so toLongLong cannot overflow. A repeated Content-Length must
            // give the same number: "5" then "05" pass, "5" then "6" fail.
            if (!ok || value.size() > 12)
                return fail(400);
            const qsizetype n = value.toLongLong();
            if (length && *length != n)
                return fail(400);
            length = n;
        }
        if (name == "connection") {
            const QByteArray v = value.toLower();
            // Substrings of a list are matched and close wins, so "keep-alive, close" closes.
            if (v.contains("close"))
                r.keepAlive = false;
            else if (v.contains("keep-alive"))
                r.keepAlive = true;
        }
        r.headers.append({std::move(name), value});
    }
    if (r.header("host").isEmpty() && version == "HTTP/1.1")
        return fail(400);
    const qsizetype bodyLength = length.value_or(0);
    if (bodyLength > m_limits.maxBodyBytes)
        return fail(413);
    // A head ending at 100 with Content-Length 10 needs 114 bytes. consumed tells the caller to
    // drop exactly these and keep any request that came behind them.
    const qsizetype total = headEnd + 4 + bodyLength;
    if (buffer.size() < total)
        return Outcome::NeedMore;
    r.body = buffer.mid(headEnd + 4, bodyLength);
    *request = std::move(r);
    *consumed = total;
    return Outcome::Complete;
}
