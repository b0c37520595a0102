// The system's memory pages: their size, and addresses rounded to them.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace engine {

// The size of a page, or 0 where the system does not tell it.
inline size_t PageSize() {
  static const size_t page = [] {
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<size_t>(size) : size_t{0};
  }();
  return page;
}

// `at` rounded up or down to a boundary of pages of `page` bytes.
inline uintptr_t PageUp(uintptr_t at, size_t page) { return (at + page - 1) & ~(uintptr_t(page) - 1); }
inline uintptr_t PageDown(uintptr_t at, size_t page) { return at & ~(uintptr_t(page) - 1); }

}  // namespace engine
