// Whatever a client sends: the parser answers within its limits, and a whole request parsed
// again from its own bytes gives the same request.
#include "web/httprequest.h"

#include <cstdint>
#include <cstdlib>

// Parses each input with the body limited to 4096 bytes. A failure must carry a status of at least
// 400. A complete request must consume between 1 and all of the input's bytes, keep its body
// within the limit, and have a path starting with '/'.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray buffer(reinterpret_cast<const char*>(data), qsizetype(size));
    HttpLimits limits;
    limits.maxBodyBytes = 4096;
    HttpRequestParser parser(limits);
    HttpRequest request;
    qsizetype consumed = 0;
    const auto outcome = parser.parse(buffer, &request, &consumed);
    if (outcome == HttpRequestParser::Outcome::Failed && parser.status() < 400)
        std::abort();
    if (outcome != HttpRequestParser::Outcome::Complete)
        return 0;
    if (consumed <= 0 || consumed > buffer.size() || request.body.size() > limits.maxBodyBytes ||
        !request.path.startsWith('/'))
        std::abort();
    HttpRequest again;
    qsizetype consumedAgain = 0;
    // The consumed prefix alone, parsed again with the same parser, must give the same byte count,
    // body and headers.
    if (parser.parse(buffer.left(consumed), &again, &consumedAgain) != HttpRequestParser::Outcome::Complete ||
        consumedAgain != consumed || again.body != request.body || again.headers != request.headers)
        std::abort();
    (void)request.cookie("kelvor_session");
    (void)HttpRequest::field(request.body, QStringLiteral("password"));
    (void)HttpRequest::field(request.query, QStringLiteral("from"));
    return 0;
}
