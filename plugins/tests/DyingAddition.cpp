// An Addition of the tests that ends the program while it is being loaded, as one that
// crashes in its start-up code would.
#include <unistd.h>

namespace {

[[gnu::constructor]] void EndTheProgramWhileLoading() { _exit(3); }

}  // namespace
