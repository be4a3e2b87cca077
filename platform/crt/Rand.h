// Stands in for the C run-time's pseudo-random generator: the 15-bit rand/srand whose exact
// sequence random effects depend on, so that a run is repeatable from a seed. One state per
// process, shared by the host and every filter library loaded into it (this is a shared
// library for that reason). Never use the C library's rand, whose sequence differs.
// C linkage, so that a program that opens the library itself finds both by their plain names.
#pragma once

extern "C" {

// The next value, 0..32767. The state starts as if seeded with 1.
int CrtRand();

// Restarts the sequence from `seed`; seed 1 gives the same values as a fresh process.
void CrtSrand(unsigned seed);

}  // extern "C"
