// A web server on a free loopback port serving one folder, for tests of downloads: a child
// process running python3's http.server, stopped when the object goes.
//
//   LoopbackWebServer server;
//   ASSERT_TRUE(server.Start(root / "site")) << server.Said();
//   Fetch(server.Url("page.htm"));
#pragma once

#include <string>
#include <sys/types.h>

class LoopbackWebServer {
public:
    LoopbackWebServer() = default;
    LoopbackWebServer(const LoopbackWebServer&) = delete;
    LoopbackWebServer& operator=(const LoopbackWebServer&) = delete;
    ~LoopbackWebServer() { Stop(); }

    // Starts serving `folder`; false when the server could not start or named no port.
    bool Start(const std::string& folder);
    void Stop();

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>/" followed by `path`.
    std::string Url(const std::string& path) const;
    // The server's first line (what it said when it did not start).
    const std::string& Said() const { return m_said; }

private:
    pid_t m_server = -1;
    int m_port = 0;
    std::string m_said;
};
