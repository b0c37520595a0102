#include "installer/walked_index_release.h"

#include <sys/mman.h>

#include "engine/memory/pages.h"

namespace skyloft::catalogue_stream {
namespace {

namespace od = simdjson::ondemand;

// The document's iterator, which knows where the walk stands in the index.
// simdjson keeps it as a protected member; a pointer to it may be formed
// through a derived type and then applied to any document.
struct IteratorOfDocument : od::document {
  static const od::json_iterator& Of(const od::document& doc) {
    constexpr od::json_iterator od::document::*kIter = &IteratorOfDocument::iter;
    return doc.*kIter;
  }
};

using engine::PageDown;
using engine::PageUp;

}  // namespace

WalkedIndexRelease::WalkedIndexRelease(const od::document& doc, bool active) {
  if (!active) return;
  page_ = engine::PageSize();
  if (page_ == 0) return;
  iter_ = &IteratorOfDocument::Of(doc);
  // Only whole pages of the index itself: the part of a page before its
  // first entry may belong to another allocation.
  from_ = PageUp(reinterpret_cast<uintptr_t>(iter_->root_position()), page_);
}

void WalkedIndexRelease::Passed() {
  if (!iter_) return;
  const uintptr_t upTo = PageDown(reinterpret_cast<uintptr_t>(iter_->position()), page_);
  if (upTo <= from_ || upTo - from_ < kStepBytes) return;
  // The pages read as zeros if touched again; the walk does not come back.
  // A refusal leaves them in place, which costs only memory.
  if (::madvise(reinterpret_cast<void*>(from_), upTo - from_, MADV_DONTNEED) == 0) released_ += upTo - from_;
  from_ = upTo;
}

}  // namespace skyloft::catalogue_stream
