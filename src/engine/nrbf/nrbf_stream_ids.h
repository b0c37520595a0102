// The object ids of one MS-NRBF stream as the platform's writer hands them
// out. Both writers (nrbf_writer.cpp and nrbf_direct_writer.cpp) take every
// id from here, so the bytes they give agree with each other and with files
// the platform writes.
//
// Ids count up from 1 in the order objects, value types (negated) and
// library records are met. One more rule, seen in the platform's files: a
// member that refers back to a text written earlier spends one id right
// there, unless the text met just before (written or referred to) is that
// same text. So in a record
//     name ""(new, id 9)  apkName "" (back, same text: nothing spent)
//     packageName "p" (id 10)  uid_md5 "" (back, another text met last: 11 spent)
//     url "u" (id 12)
// the texts after a spent id are one higher. Nulls and numbers between do
// not count as texts met.
#pragma once

#include <cstdint>

namespace engine::nrbf {

class StreamIds {
 public:
  // The next id (positive; a value type is written under its negation).
  int32_t Take() { return next_++; }
  // The id the next Take() gives.
  int32_t Peek() const { return next_; }

  // A text written new under `id` (taken before).
  void TextWritten(int32_t id) { lastText_ = id; }
  // A member that refers back to the text written under `id`.
  void TextReferredBack(int32_t id) {
    if (id != lastText_) ++next_;
    lastText_ = id;
  }

 private:
  int32_t next_ = 1;
  int32_t lastText_ = 0;
};

}  // namespace engine::nrbf
