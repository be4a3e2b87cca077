// Helpers shared by the compound-file tests: scratch folders, element trees written and read
// back through the API, and a strict check of files on disk or in memory.
#pragma once

#include "platform/ole/Storage.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace lc::ole {
class MemoryFileSystem;
}

namespace oletest {

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    std::vector<std::string> Names() const;   // sorted, hidden ones included

private:
    std::string m_path;
};

// One element of a tree: "a/b/c" paths, storages with no bytes.
struct Element {
    std::string path;
    bool storage = false;
    std::vector<std::uint8_t> bytes;
    std::uint8_t clsidByte = 0;   // the class id is 16 copies of this byte
    bool operator==(const Element&) const = default;
};
using Tree = std::vector<Element>;
// Prints an element in a failed expectation: path, kind, size and a digest of the bytes.
void PrintTo(const Element& element, std::ostream* out);

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint32_t seed);

// Creates every element under root (parents before children) and writes the bytes.
[[nodiscard]] HRESULT WriteTree(HSTORAGE root, const Tree& tree);
// Every element under root, sorted by path, with its bytes read through the API.
[[nodiscard]] HRESULT ReadTree(HSTORAGE root, Tree* tree);
// Creates a file holding the tree (transacted, committed).
[[nodiscard]] HRESULT MakeFile(const std::string& path, const Tree& tree);
// Opens the file read-only and reads its tree.
[[nodiscard]] HRESULT ReadFile(const std::string& path, Tree* tree);
Tree Sorted(Tree tree);

// The strict parse (every rule our writer keeps) of a file on disk / in the memory file system.
[[nodiscard]] HRESULT CheckStrict(const std::string& path);
[[nodiscard]] HRESULT CheckStrict(lc::ole::MemoryFileSystem& fs, const std::string& path);

std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Runs a shell command, answers its exit status and what it printed on stdout.
int RunCommand(const std::string& command, std::string* out);

// A tree that touches the format's boundaries: empty, mini and regular streams around the
// cutoff, nested storages, non-ASCII names, class ids.
Tree BoundaryTree();

}  // namespace oletest
