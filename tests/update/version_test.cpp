// The content server's version document.
#include <gtest/gtest.h>

#include <stdexcept>

#include "update/version.h"

namespace skyloft {
namespace {

TEST(VersionDocument, ReadsTheVersionAndWhetherTheUpdateIsForced) {
  struct Case {
    const char* text;
    std::string versionID;
    bool forceUpdate;
  };
  // The last row checks that the order of members does not matter and that unknown ones are
  // skipped.
  const Case cases[] = {
      {R"({"versionID": "1.2.0", "forceUpdate": true})", "1.2.0", true},
      {R"({"versionID": "2.0", "forceUpdate": false})", "2.0", false},
      {R"({"versionID": "2.0"})", "2.0", false},  // not forced without the member
      {R"({"forceUpdate": true, "versionID": "0.9", "notes": "skipped"})", "0.9", true},
  };
  for (const auto& c : cases) {
    // Names the document being read when one of the checks in the loop fails.
    SCOPED_TRACE(c.text);
    Version v = Version::FromJson(c.text);
    EXPECT_EQ(v.versionID, c.versionID);
    EXPECT_EQ(v.forceUpdate, c.forceUpdate);
  }
}

// Covers text that is not JSON, JSON of the wrong shape, members of the wrong type, a missing,
// null or empty versionID, a document cut short, and a web page sent in its place.
TEST(VersionDocument, ATextThatIsNoVersionDocumentIsAnError) {
  for (const char* text : {"", "not json", "[1, 2]", R"({"versionID": 2})", R"({"forceUpdate": "yes"})",
                           R"({"forceUpdate": true})", R"({"versionID": ""})", R"({"versionID": null})",
                           R"({"versionID": "2.)", "<html><body>Sign in to the network</body></html>"}) {
    // Any standard exception will do, so callers should catch std::exception and not one parser's
    // type.
    EXPECT_THROW(Version::FromJson(text), std::exception) << text;
  }
}

}  // namespace
}  // namespace skyloft
