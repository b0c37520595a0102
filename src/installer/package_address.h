// Where a catalogue record's package file is downloaded from: a record of
// type 0 from the content server's package folder, by its file name; any
// other type from its own url.
#pragma once

#include <string>

#include "installer/info_for_installer.h"

namespace skyloft {

// The file name as one segment of an address: every byte but the unreserved
// ones percent-encoded, so a name from the catalogue cannot add a query, a
// fragment or another path segment to the address.
std::string UrlPathSegment(const std::string& name);

// `packageFolderUrl` is the content server's package folder, ending in "/".
std::string PackageAddress(const std::string& packageFolderUrl, const InfoForInstaller& info);

}  // namespace skyloft
