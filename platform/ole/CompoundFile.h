// Inside platform/ole only: one open compound file, its tree of elements and its transaction.
#pragma once

#include "platform/ole/CompoundFormatInternal.h"
#include "platform/ole/OleFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lc::ole {

struct RootMode {
    bool write = false;        // changes may be committed
    bool transacted = false;   // a release without a commit drops the changes
    FileLock lock = FileLock::Exclusive;
};

class CompoundFile {
public:
    // Opens and parses an existing file. On failure *out is null and nothing stays open.
    [[nodiscard]] static HRESULT Open(OleFileSystem& fs, const std::string& path, const RootMode& mode,
                                      std::unique_ptr<CompoundFile>* out);
    // Makes a new file holding an empty root for path (replacing an unlocked existing file only
    // when `replace`, which stays locked meanwhile). Nothing is written: the first Commit puts
    // the file under the path, and a direct create's caller makes that commit at once, as the
    // last step that can fail. On failure *out is null and an existing file is untouched.
    [[nodiscard]] static HRESULT Create(OleFileSystem& fs, const std::string& path, const RootMode& mode,
                                        bool replace, std::unique_ptr<CompoundFile>* out);

    CompoundFile(const CompoundFile&) = delete;
    CompoundFile& operator=(const CompoundFile&) = delete;
    ~CompoundFile();

    bool IsWritable() const { return m_mode.write; }
    bool IsTransacted() const { return m_mode.transacted; }
    bool IsClosed() const { return m_closed; }
    bool IsDirty() const { return m_dirty; }
    // No commit has put the file under its path yet (a create).
    bool IsUnwritten() const { return m_unwritten; }

    // Elements. Indices stay valid while the file is open and the element lives.
    Node& NodeAt(std::uint32_t index) { return m_nodes[index]; }
    const Node& NodeAt(std::uint32_t index) const { return m_nodes[index]; }
    // The live child of `storage` with that name (ASCII case folded), or kNoNode.
    std::uint32_t FindChild(std::uint32_t storage, std::u16string_view name) const;
    // Out of memory, the tree calls below throw std::bad_alloc and change nothing.
    // Makes room for one more element in `storage`, so that the next AddChild cannot fail.
    void ReserveChild(std::uint32_t storage);
    // Adds an empty element; the name must not be taken.
    std::uint32_t AddChild(std::uint32_t storage, std::u16string name, NodeKind kind);
    // The element and everything in it, the element first, for DestroyCollected.
    std::vector<std::uint32_t> CollectElement(std::uint32_t node) const;
    // Removes what CollectElement answered (none of it may be open); cannot fail.
    void DestroyCollected(const std::vector<std::uint32_t>& doomed);
    // Both in one: removes the element and everything in it.
    void DestroyElement(std::uint32_t node);
    // Whether `node` is `ancestor` or lies inside it.
    bool IsWithin(std::uint32_t node, std::uint32_t ancestor) const;

    // Stream contents (see CompoundFormatInternal.h for the edges).
    [[nodiscard]] HRESULT ReadStream(std::uint32_t node, std::uint64_t offset, void* buffer, std::size_t count);
    [[nodiscard]] HRESULT WriteStream(std::uint32_t node, std::uint64_t offset, const void* buffer,
                                      std::size_t count);
    [[nodiscard]] HRESULT SetStreamSize(std::uint32_t node, std::uint64_t size);
    // Copies the bytes of a stream of `from` (maybe this file) into a stream of this file.
    [[nodiscard]] HRESULT CopyStream(CompoundFile& from, std::uint32_t source, std::uint32_t target);
    void MarkDirty() { m_dirty = true; }

    // The transaction (see CompoundFile.cpp for the states). Commit answers codes, running out
    // of memory included; Revert throws std::bad_alloc and changes nothing when it cannot
    // build the committed tree; Close cannot fail.
    [[nodiscard]] HRESULT Commit();
    void Revert();
    void Close();

private:
    CompoundFile(OleFileSystem& fs, std::string path, const RootMode& mode);
    void TakeSnapshot();
    [[nodiscard]] HRESULT WriteBesideAndRename();

    OleFileSystem& m_fs;
    const std::string m_path;
    const RootMode m_mode;
    std::unique_ptr<OleFile> m_base;        // the committed file; never written
    std::vector<Node> m_nodes;              // the working tree
    std::vector<Node> m_committed;          // the tree as the base file holds it
    RenameMode m_renameMode = RenameMode::Replace;
    bool m_dirty = false;
    bool m_unwritten = false;               // a transacted create not yet committed
    bool m_folderSyncPending = false;
    bool m_closed = false;
};

}  // namespace lc::ole
