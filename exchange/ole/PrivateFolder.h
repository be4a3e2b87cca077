// Private folders for files the embedded-object code makes outside a publication: the pool of
// a publication that has no file yet, and the copies of packaged files handed to a viewer.
#pragma once

#include <cstdint>
#include <string>

// Makes a new folder only this user can enter (mode 0700) under $TMPDIR (else /tmp), named
// `prefix` and six random characters; its path in *path. False, *path empty, on failure.
[[nodiscard]] bool MakePrivateFolder(const char* prefix, std::string* path);

// The private folders made on behalf of an open publication (by its store handle): each is
// removed with its contents when RemovePrivateFolders names its publication, or at exit.
void NotePrivateFolder(std::uint32_t owner, const std::string& path);
void RemovePrivateFolders(std::uint32_t owner);
