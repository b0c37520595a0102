// Packs the asset source folder into the files the app ships with:
//
//   source/<package>/...      every file of a package folder (subfolders
//                             included) becomes an entry of the package file
//                             out/Android/<package>; "package.json" in the
//                             folder lists the packages it depends on:
//                             {"dependencies": ["fonts"]}
//   source/Resources/...      copied as they are to out/Resources/
//   out/Android/Android       the main package, holding only the manifest
//
// A second, generated folder of the same layout (pictures made from their
// text sources by the build) is merged in. Templates are parsed, so a broken
// one fails the build with its name and place; two assets of one type and
// name in one package fail it too. ".svg" sources are not packed: the build
// turns them into ".png" files in the generated folder.
#pragma once

#include <string>
#include <vector>

namespace engine {

struct AssetPackReport {
  std::vector<std::string> packages;  // in manifest order
  size_t entries = 0;
  size_t resources = 0;
  std::vector<std::string> warnings;
};

// Throws std::runtime_error naming the file at fault.
AssetPackReport PackAssets(const std::string& sourceDir, const std::string& generatedDir, const std::string& outDir);

}  // namespace engine
