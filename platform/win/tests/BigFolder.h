// A folder of many empty files for the file dialog's listing benchmarks: file00000.g65 ...,
// made under /tmp and removed with the object.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace lc::win::testing {

struct BigFolder {
    std::string path;
    int files = 0;
    explicit BigFolder(int count) : files(count)
    {
        char folder[] = "/tmp/lc-filedlg-bench-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            std::abort();
        path = folder;
        for (int i = 0; i < count; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/file%05d.g65", i);
            if (std::FILE* file = std::fopen((path + name).c_str(), "wb"))
                std::fclose(file);
        }
    }
    ~BigFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    BigFolder(const BigFolder&) = delete;
    BigFolder& operator=(const BigFolder&) = delete;
};

}  // namespace lc::win::testing
