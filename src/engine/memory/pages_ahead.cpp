#include "engine/memory/pages_ahead.h"

#include <sys/mman.h>

#include <algorithm>
#include <system_error>

#include "engine/memory/pages.h"

namespace engine {

PagesAhead::PagesAhead(void* begin, size_t bytes, size_t window) : window_(window) {
  page_ = PageSize();
  if (page_ == 0) return;
  begin_ = reinterpret_cast<uintptr_t>(begin);
  first_ = PageUp(begin_, page_);
  last_ = PageDown(begin_ + bytes, page_);
  if (last_ <= first_) return;
  try {
    worker_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to be had: the filler faults its pages in itself.
  }
}

PagesAhead::~PagesAhead() {
  if (!worker_.joinable()) return;
  filled_.store(kStopped, std::memory_order_release);
  filled_.notify_one();
  worker_.join();
}

void PagesAhead::Run() {
  constexpr size_t kStep = size_t(1) << 20;
  uintptr_t at = first_;
  size_t seen = filled_.load(std::memory_order_acquire);
  while (at < last_ && seen != kStopped) {
    // On a page boundary: the buffer itself need not start on one.
    const uintptr_t limit = std::min(last_, PageDown(begin_ + seen + window_, page_));
    if (at >= limit) {
      filled_.wait(seen, std::memory_order_acquire);
      seen = filled_.load(std::memory_order_acquire);
      continue;
    }
    const size_t step = std::min<size_t>(kStep, limit - at);
    // Pages already there are left as they are; their content is never
    // changed. A refusal ends the work: the filler faults the rest in.
    if (::madvise(reinterpret_cast<void*>(at), step, MADV_POPULATE_WRITE) != 0) break;
    at += step;
    made_.store(at - first_, std::memory_order_release);
    seen = filled_.load(std::memory_order_acquire);
  }
}

}  // namespace engine
