// Fetching the document of a URL: the Internet client of the web code. The body arrives in
// chunks at the caller's sink; nothing here touches a file. Only http, ftp and file URLs are
// fetched, redirections are not followed (their status is the answer), and the body is bounded.
//
//   lc::inet::FetchOptions options;
//   options.maxBytes = 64 << 20;
//   long status = 0;
//   int code = lc::inet::Fetch(url, options, &WriteChunk, &file, &status);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lc::inet {

// The answers of Fetch.
inline constexpr int kFetched = 0;
inline constexpr int kCancelled = 1;       // the cancel test said so
inline constexpr int kTooLarge = 2;        // the body passed maxBytes
inline constexpr int kOpenFailed = 3;      // no session, a bad URL, a scheme not fetched
inline constexpr int kReadFailed = 4;      // connection refused or broken, a time-out
inline constexpr int kSinkFailed = 5;      // the sink refused a chunk

struct FetchOptions {
    std::string proxy;        // "host:port" or "http://host:port"; empty: direct
    std::string noProxy;      // comma-separated hosts reached directly
    std::uint64_t maxBytes = 256ull << 20;
    long connectTimeoutSeconds = 30;
    // Asked while the transfer runs; true ends it with kCancelled.
    bool (*cancel)(void* context) = nullptr;
    void* cancelContext = nullptr;
    std::string userAgent;
};

// A chunk of the body; false stops the transfer (kSinkFailed).
using Sink = bool (*)(const void* data, std::size_t size, void* context);

// Fetches `url`; *status gets the protocol's response code (HTTP status; 0 for file URLs).
int Fetch(const std::string& url, const FetchOptions& options, Sink sink, void* sinkContext,
          long* status);

}  // namespace lc::inet
