/*
 * Builds the demo's folder: release texts, zip packages, device settings and a catalogue.
 * WriteSampleContent drives it: it compares the stamp file first, writes the content next and the
 * stamp last. The table in SamplePackages feeds the package files, the catalogue and the device's
 * installed list, so all three agree on the package ids. Changing a row therefore changes several
 * outputs at once.
 */
#include "sim/demo/sample_content.h"

#include <nlohmann/json.hpp>

#include "engine/io/file_system.h"
#include "engine/io/zip_archive.h"

namespace skyloft::sim::demo {

namespace {

constexpr size_t kKiB = 1024;
constexpr size_t kMiB = 1024 * 1024;

// Bytes that do not compress, so a file is as long as asked; the same bytes
// on every build.
std::vector<uint8_t> Payload(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  // The shift-and-xor steps map zero to zero, so a zero seed would fill the file with zeros, which
  // compress to almost nothing. A nonzero state never becomes zero, so replacing the seed once is
  // enough. From seed 1 the first state is 270369 (0x42021), which makes the first byte 0x21.
  uint32_t x = seed ? seed : 2463534242u;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return bytes;
}

// Builds the zip under a ".part" name and only then copies it to `path`, so a half-built archive
// never stands under the final name. The copy holds the whole package in memory. A `payload` of 0
// leaves out the payload.bin entry altogether.
void WritePackage(const std::string& path, const std::string& packageId, const std::string& versionName,
                  size_t payload, uint32_t seed) {
  engine::fs::CreateDirectories(engine::fs::DirectoryName(path));
  const std::string temp = path + ".part";
  {
    engine::ZipWriter zip(temp);
    zip.Add("package.json", nlohmann::ordered_json{{"package", packageId}, {"versionName", versionName}}.dump());
    if (payload) zip.Add("payload.bin", Payload(payload, seed));
    zip.Close();
  }
  // The inner block has closed and destroyed the writer by now, so this reads the finished
  // archive.
  auto bytes = engine::fs::ReadAllBytes(temp);
  engine::fs::WriteAllBytesAtomic(path, bytes.data(), bytes.size());
  engine::fs::DeleteFile(temp);
}

void WriteText(const std::string& path, const std::string& text) {
  engine::fs::CreateDirectories(engine::fs::DirectoryName(path));
  engine::fs::WriteAllBytesAtomic(path, text.data(), text.size());
}

// Nests the records under "installDic" and then "1", keyed by the id as text: package 101 lands at
// installDic, "1", "101". The ordered JSON type keeps the table's order in the file.
std::string CatalogueText() {
  nlohmann::ordered_json records = nlohmann::ordered_json::object();
  for (const auto& p : SamplePackages()) {
    records[std::to_string(p.id)] = nlohmann::ordered_json{
        {"type", 0}, {"id", p.id}, {"name", p.name}, {"apkName", p.apkName}, {"packageName", p.packageName},
        {"uid_md5", ""}};
  }
  return nlohmann::ordered_json{{"installDic", {{"1", records}}}}.dump(2) + "\n";
}

// Only members that DeviceSettings::FromJson knows may stand here, as it refuses others.
// "catalogue" must match the file name WriteSampleContent uses beside this document. With the
// present table "installed" lists two ids, those of packages 102 and 105.
std::string DeviceText() {
  nlohmann::ordered_json installed = nlohmann::ordered_json::array();
  for (const auto& p : SamplePackages()) {
    if (p.preinstalled) installed.push_back(p.packageName);
  }
  return nlohmann::ordered_json{{"mainApp", true},
                                {"storeApp", true},
                                {"permission", "granted"},
                                {"installSeconds", 1.5},
                                {"backSeconds", 3},
                                {"installed", installed},
                                {"catalogue", "catalogue.json"}}
             .dump(2) +
         "\n";
}

}  // namespace

const std::vector<SamplePackage>& SamplePackages() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  // The row order counts too: it sets the catalogue order and each package's payload seed.
  static const std::vector<SamplePackage> packages = {
      {101, "Alpine Lake at Dawn", "alpine_lake.apk", "com.environment.alpinelake", 8 * kMiB, false},
      {102, "Desert Dunes", "desert_dunes.apk", "com.environment.desertdunes", 768 * kKiB, true},
      {103, "Northern Lights", "northern_lights.apk", "com.environment.northernlights", 10 * kMiB, false},
      {104, "Ocean Reef", "ocean_reef.apk", "com.environment.oceanreef", 1536 * kKiB, false},
      {105, "Moon Base", "moon_base.apk", "com.environment.moonbase", 512 * kKiB, true},
      {106, "東京の屋上 Tokyo Rooftop", "tokyo_rooftop.apk", "com.environment.tokyorooftop", 3 * kMiB, false},
      {107, "Rainforest Canopy", "rainforest_canopy.apk", "com.environment.rainforest", 6 * kMiB, false},
      {108, "Cozy Cabin", "cozy_cabin.apk", "com.environment.cozycabin", 640 * kKiB, false},
      {109, "Orbital Station Observation Deck with the Whole Planet Below", "orbital_deck.apk",
       "com.environment.orbitaldeck", 2 * kMiB, false},
      {110, "Autumn Forest", "autumn_forest.apk", "com.environment.autumnforest", 1 * kMiB, false},
  };
  return packages;
}

std::string SampleReleaseNotes(const std::string& appVersion) {
  return "<size=30><b>Version " + appVersion +
         "</b></size>\n"
         "<color=#2BD67B>New</color>  Downloads resume where they stopped, also after a restart.\n"
         "<color=#2BD67B>New</color>  A busy sign shows while packages install.\n"
         "<color=#3DA9FC>Better</color>  Larger buttons and text, easier to read in the headset.\n"
         "<color=#3DA9FC>Better</color>  Long environment names are cut short instead of running over.\n"
         "<color=#9AA7B4>Fixed</color>  The list no longer shows a stale progress bar after scrolling.\n";
}

bool WriteSampleContent(const std::string& dir, const std::string& appVersion) {
  // Bump the generation whenever the content below changes.
  const std::string stampFile = dir + "/.sample-content";
  const std::string stamp = "sample content 1 for " + appVersion + "\n";
  // Looks at the stamp alone, not at the files it stands for. A missing stamp, another version or
  // another generation number leads to a full rewrite.
  if (engine::fs::FileExists(stampFile) && engine::fs::ReadAllText(stampFile) == stamp) return false;
  const std::string server = dir + "/server";
  const std::string installer = server + "/assets/package_installer/";
  const std::string version = nlohmann::ordered_json{{"versionID", appVersion}, {"forceUpdate", false}}.dump() + "\n";
  // Both names end in a slash because the file names are appended directly.
  for (const std::string& folder : {installer, installer + "dev/"}) {
    WriteText(folder + "Version.json", version);
    WriteText(folder + "UpdateContent.txt", SampleReleaseNotes(appVersion));
  }
  WritePackage(installer + "skyloft_installer_release_" + appVersion + ".apk", kInstallerPackageId, appVersion,
               6 * kMiB, 7);
  WritePackage(installer + "dev/skyloft_installer_dev_" + appVersion + ".apk", kInstallerPackageId, appVersion,
               6 * kMiB, 7);
  // Each package gets its own seed, 11 to 20 for the ten rows, so the payloads differ. A row
  // inserted in the middle shifts the seeds, and so the bytes, of those after it.
  uint32_t seed = 11;
  for (const auto& p : SamplePackages()) {
    WritePackage(server + "/packages/environmentapks/" + p.apkName, p.packageName, "1.0", p.payloadBytes, seed++);
  }
  WriteText(dir + "/device/device.json", DeviceText());
  WriteText(dir + "/device/catalogue.json", CatalogueText());
  // Written last: if a step above throws, the new stamp is not there and the next call for this
  // version writes everything again.
  WriteText(stampFile, stamp);
  return true;
}

}  // namespace skyloft::sim::demo
