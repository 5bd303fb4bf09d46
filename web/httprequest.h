#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// One HTTP/1.1 request as the web server takes it: origin-form target, headers named in
// lower case, a body of Content-Length bytes. Chunked bodies are not taken: browsers send
// a length with every body the page sends.
struct HttpRequest
{
    QByteArray method;
    QByteArray path;  // the target up to "?", still percent-encoded
    QByteArray query; // after "?", without it
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool keepAlive = true;

    // The first header of that name (lower case), empty when none.
    QByteArray header(const QByteArray& name) const;
    // A query or form field, decoded ("+" is a space); empty when missing.
    static QString field(const QByteArray& encoded, const QString& name);
    // The value of one cookie of the Cookie header, empty when missing.
    QByteArray cookie(const QByteArray& name) const;
};

struct HttpLimits
{
    qsizetype maxHeaderBytes = 8 * 1024; // request line and headers, the blank line included
    int maxHeaders = 64;
    qsizetype maxTargetBytes = 2048;
    qsizetype maxBodyBytes = 256 * 1024;
};

// Reads a request from the start of `buffer`, as far as it has come. Stateless: called
// again with more bytes, it starts over (the head is small; the body is only counted).
class HttpRequestParser
{
public:
    enum class Outcome
    {
        NeedMore,
        Complete,
        Failed,
    };

    explicit HttpRequestParser(const HttpLimits& limits = {}) : m_limits(limits) {}

    // Complete: `request` filled and `consumed` the request's length in `buffer`. Failed:
    // status() is the answer to give (400, 413, 414, 431, 501, 505) and the connection closes.
    Outcome parse(const QByteArray& buffer, HttpRequest* request, qsizetype* consumed);
    int status() const { return m_status; }

private:
    Outcome fail(int status)
    {
        m_status = status;
        return Outcome::Failed;
    }

    HttpLimits m_limits;
    int m_status = 0;
};
