// Real printer descriptions for the judge test and the benchmark: taken from the installed
// driver archives through their "cat" command, or read from the folders packages install
// them in, and kept in a folder of the build tree so that later runs read them from there.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

namespace realppd {

// The archive program and file name of a URI "openprinting-ppds:0/ppd/.../x.ppd".
inline std::string ArchiveOf(const std::string& uri)
{
    return "/usr/lib/cups/driver/" + uri.substr(0, uri.find(':'));
}

// A file name for the URI: its path with "/" turned into "_" (the path's index kept).
inline std::string LocalName(const std::string& uri)
{
    std::string name = uri;
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), ':', '_');
    return name;
}

// Runs `archive cat uri` into `path`; false when the archive or the URI is not there.
inline bool Fetch(const std::string& uri, const std::filesystem::path& path)
{
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && std::filesystem::file_size(path, ec) > 0)
        return true;
    const std::string archive = ArchiveOf(uri);
    if (!std::filesystem::exists(archive, ec))
        return false;
    const std::filesystem::path part = path.string() + ".part";
    const std::string command = "'" + archive + "' cat '" + uri + "' > '" + part.string() +
                                "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        std::filesystem::remove(part, ec);
        return false;
    }
    std::filesystem::rename(part, path, ec);
    return !ec;
}

// Fetches every URI into `folder` (eight at a time); the paths of those that could be had,
// in the order given.
inline std::vector<std::filesystem::path> FetchAll(const std::vector<std::string>& uris,
                                                   const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    std::vector<std::filesystem::path> paths(uris.size());
    std::vector<bool> got(uris.size(), false);
    for (std::size_t from = 0; from < uris.size(); from += 8) {
        std::vector<std::future<bool>> running;
        const std::size_t to = std::min(uris.size(), from + 8);
        for (std::size_t i = from; i < to; ++i) {
            paths[i] = folder / LocalName(uris[i]);
            running.push_back(std::async(std::launch::async, Fetch, uris[i], paths[i]));
        }
        for (std::size_t i = from; i < to; ++i)
            got[i] = running[i - from].get();
    }
    std::vector<std::filesystem::path> out;
    for (std::size_t i = 0; i < uris.size(); ++i)
        if (got[i])
            out.push_back(paths[i]);
    return out;
}

// Every URI an archive lists.
inline std::vector<std::string> ListArchive(const std::string& archive)
{
    std::vector<std::string> uris;
    const std::string command = "'/usr/lib/cups/driver/" + archive + "' list 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return uris;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text = line;
        if (text.size() > 2 && text[0] == '"')
            uris.push_back(text.substr(1, text.find('"', 1) - 1));
    }
    pclose(pipe);
    return uris;
}

}  // namespace realppd
