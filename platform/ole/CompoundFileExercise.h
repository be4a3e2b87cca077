// Test support: runs outside bytes through every reading call and through a rewrite, for the
// fuzzer and the damage tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lc::ole {

class MemoryFileSystem;

// Puts the bytes into `fs` as a file and, while `fs` is the file system in use: opens it
// read-only and reads every element; when that works, opens it read-write, adds a stream,
// commits, and reads it all again. Answers false only for a fault of ours: the file that
// opened once does not open again, the rewrite lost or changed an element, or the rewritten
// file breaks a rule our writer keeps. Damaged input that is refused answers true.
[[nodiscard]] bool ExerciseCompoundFile(MemoryFileSystem& fs, const std::uint8_t* data, std::size_t size);

}  // namespace lc::ole
