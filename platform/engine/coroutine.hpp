#pragma once
// The one place that includes coroutine support, so an older standard
// library can fall back to the experimental header.
#if __has_include(<coroutine>)
#include <coroutine>
namespace ts::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace ts::co
#else
#include <experimental/coroutine>
#if defined(__clang__) && __clang_major__ == 14
// clang 14 (emscripten's) warns at every routine that these traits leave in
// the next version; this library has no others. For the rest of the file.
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
#endif
namespace ts::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace ts::co
#endif
