// The catalogue read in one forward pass over its text, without building a
// document tree: the records are filled as their members go by, texts are
// copied straight out of the text, and nothing but the text, simdjson's
// index of its structural characters and the records is held; of a large
// text's index, only the part ahead of the walk (see
// walked_index_release.h).
//
// The pass reads plain catalogues, which is what a device publishes. It
// gives up on anything else (text that is not JSON, a value of the wrong
// shape, an escape it would have to unescape for a decision, nesting it
// does not expect): the caller then reads the text with the thorough
// reader, whose result or error stands. A text the pass accepts gives what
// the thorough reader gives.
#pragma once

#include <cstddef>
#include <optional>

#include "installer/installer_data.h"

namespace skyloft::catalogue_stream {

// Reads the `size` bytes at `text`, whose storage holds `allocated` bytes
// (at least simdjson's padding more than `size`). Returns false, leaving
// `out` as it was, when the text is to be read the thorough way.
//
// With `leftOut`, the known records of kind 0 are left out of `out` and
// counted there instead, unless the keys of kind 0 repeat: then they are
// kept bare as without it (and none is counted).
bool Read(const char* text, size_t size, size_t allocated, const InstallerData::KnownId& known,
          std::optional<InstallerData>& out, size_t* leftOut = nullptr);

}  // namespace skyloft::catalogue_stream
