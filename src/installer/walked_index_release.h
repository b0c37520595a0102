// Hands back to the system the pages of simdjson's structural index that a
// forward walk of the document has passed.
//
// The on-demand parser indexes every structural character of the text
// before the walk starts, four bytes each: for a catalogue of a million
// packages about 130 MB, as much again as the records it turns into. The
// one-pass reader only moves forward, so what lies behind it is never read
// again; giving those pages back as the walk goes keeps the index from
// sitting beside the records at the end of the read.
#pragma once

#include <cstddef>
#include <cstdint>

#include <simdjson.h>

namespace skyloft::catalogue_stream {

class WalkedIndexRelease {
 public:
  // Pages are given back once at least this much of the index lies behind
  // the walk, so a read makes one call per megabyte of index, not per page.
  static constexpr size_t kStepBytes = size_t(1) << 20;

  // For a walk of `doc`, which must outlive this. `active` is false where
  // the index is to stay whole (a parser kept for the next load).
  WalkedIndexRelease(const simdjson::ondemand::document& doc, bool active);

  // Gives back the whole pages of the index behind the walk's current token,
  // when they come to a step. Only while the walk goes forward: after a
  // rewind or a look back the index would read as zeros.
  void Passed();

  // The bytes of index given back so far.
  size_t released() const { return released_; }

 private:
  const simdjson::ondemand::json_iterator* iter_ = nullptr;
  uintptr_t from_ = 0;  // the first byte not yet given back, on a page boundary
  size_t released_ = 0;
  size_t page_ = 0;
};

}  // namespace skyloft::catalogue_stream
