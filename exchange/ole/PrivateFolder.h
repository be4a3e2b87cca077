// Private folders for files the embedded-object code makes outside a publication: the pool of
// a publication that has no file yet, and the copies of packaged files handed to a viewer.
#pragma once

#include <string>

// Makes a new folder only this user can enter (mode 0700) under $TMPDIR (else /tmp), named
// `prefix` and six random characters; its path in *path. False, *path empty, on failure.
[[nodiscard]] bool MakePrivateFolder(const char* prefix, std::string* path);
