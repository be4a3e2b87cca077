/*
 * Runs one blocking curl transfer per call and hands the body to the caller's sink chunk by chunk.
 * Fetch keeps a Transfer on its stack, which both curl callbacks receive: they enforce the size
 * limit and the cancel test, and note there why they stopped. Afterwards that note takes
 * precedence over curl's own result, which is otherwise mapped to the answers of the header.
 */
#include "platform/inet/Inet.h"

#include <curl/curl.h>

#include <mutex>

namespace lc::inet {

namespace {

struct Transfer {
    Sink sink;
    void* sinkContext;
    const FetchOptions* options;
    std::uint64_t received = 0;
    // Stays kFetched unless a callback ends the transfer.
    int stop = kFetched;
};

std::size_t OnData(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // Tested before the sink is called, so the sink never gets more than maxBytes in all. With a
    // limit of 10 and 8 received, a chunk of 2 passes and a chunk of 3 is refused whole.
    if (t->received + bytes > t->options->maxBytes) {
        t->stop = kTooLarge;
        // Any count other than the chunk's size makes curl end the transfer.
        return 0;
    }
    t->received += bytes;
    if (!t->sink(data, bytes, t->sinkContext)) {
        t->stop = kSinkFailed;
        return 0;
    }
    return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->options->cancel && t->options->cancel(t->options->cancelContext)) {
        t->stop = kCancelled;
        return 1;
    }
    return 0;
}

void GlobalInit()
{
    // Threads making their first fetch together wait here until the one initialisation is done.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

int Fetch(const std::string& url, const FetchOptions& options, Sink sink, void* sinkContext,
          long* status)
{
    if (status)
        *status = 0;
    if (!sink || url.empty())
        return kOpenFailed;
    GlobalInit();
    CURL* curl = curl_easy_init();
    if (!curl)
        return kOpenFailed;
    Transfer t{sink, sinkContext, &options};
    bool set = curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK &&
               curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,ftp,file") == CURLE_OK &&
               curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
               curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
               curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds) ==
                   CURLE_OK &&
               // A server that stops sending is given up after 30 s below 1 byte a second.
               curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
               curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L) == CURLE_OK &&
               curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnData) == CURLE_OK &&
               curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t) == CURLE_OK &&
               curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress) == CURLE_OK &&
               curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t) == CURLE_OK &&
               curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
               curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr) == CURLE_OK &&
               // Only what the options say: no proxy of the environment.
               curl_easy_setopt(curl, CURLOPT_PROXY, options.proxy.c_str()) == CURLE_OK &&
               curl_easy_setopt(curl, CURLOPT_NOPROXY, options.noProxy.c_str()) == CURLE_OK;
    if (set && !options.userAgent.empty())
        set = curl_easy_setopt(curl, CURLOPT_USERAGENT, options.userAgent.c_str()) == CURLE_OK;
    if (!set) {
        curl_easy_cleanup(curl);
        return kOpenFailed;
    }
    const CURLcode done = curl_easy_perform(curl);
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_cleanup(curl);
    if (status)
        *status = code;
    // Must come before the switch: curl reports only that a callback stopped it, which would end
    // up as kReadFailed.
    if (t.stop != kFetched)
        return t.stop;
    switch (done) {
    // An HTTP error such as 404 also arrives here, its page given to the sink; only *status tells
    // it apart.
    case CURLE_OK: return kFetched;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_FILE_COULDNT_READ_FILE:
    case CURLE_REMOTE_FILE_NOT_FOUND: return kOpenFailed;
    default: return kReadFailed;
    }
}

}  // namespace lc::inet
