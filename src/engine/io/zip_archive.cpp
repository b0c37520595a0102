#include "engine/io/zip_archive.h"

#include <zip.h>

#include <cstring>
#include <stdexcept>

namespace engine {

struct ZipArchive::Impl {
  zip_t* za = nullptr;
};

ZipArchive::ZipArchive(const std::string& path) : path_(path), impl_(std::make_unique<Impl>()) {
  int err = 0;
  impl_->za = zip_open(path.c_str(), ZIP_RDONLY, &err);
  if (!impl_->za) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, err);
    std::string reason = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    throw ZipOpenError(path, reason);
  }
}

ZipArchive::~ZipArchive() {
  // Nothing was changed, so the handle is dropped without writing.
  if (impl_ && impl_->za) zip_discard(impl_->za);
}

std::vector<std::string> ZipArchive::EntryNames() const {
  std::vector<std::string> names;
  zip_int64_t n = zip_get_num_entries(impl_->za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(impl_->za, static_cast<zip_uint64_t>(i), 0);
    // Entries whose name cannot be had are skipped, so the list can be shorter than the entry
    // count.
    if (name) names.emplace_back(name);
  }
  return names;
}

bool ZipArchive::Contains(const std::string& name) const { return zip_name_locate(impl_->za, name.c_str(), 0) >= 0; }

std::optional<std::vector<uint8_t>> ZipArchive::Read(const std::string& name) const {
  zip_int64_t index = zip_name_locate(impl_->za, name.c_str(), 0);
  if (index < 0) return std::nullopt;
  zip_stat_t st;
  zip_stat_init(&st);
  // The size must be known, since it sets the buffer length below.
  if (zip_stat_index(impl_->za, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    throw std::runtime_error("cannot read " + name + " in " + path_ + ": " + zip_strerror(impl_->za));
  }
  zip_file_t* f = zip_fopen_index(impl_->za, static_cast<zip_uint64_t>(index), 0);
  if (!f) throw std::runtime_error("cannot read " + name + " in " + path_ + ": " + zip_strerror(impl_->za));
  std::vector<uint8_t> out(static_cast<size_t>(st.size));
  // An empty entry needs no read. Otherwise an error (-1) and a short read both fail the length
  // test.
  zip_int64_t got = out.empty() ? 0 : zip_fread(f, out.data(), out.size());
  bool ok = got == static_cast<zip_int64_t>(out.size());
  // The text belongs to f, so it is taken before closing.
  std::string reason = ok ? "" : zip_file_strerror(f);
  zip_fclose(f);
  if (!ok) throw std::runtime_error("cannot read " + name + " in " + path_ + ": " + reason);
  return out;
}

std::optional<std::string> ZipArchive::ReadText(const std::string& name) const {
  auto bytes = Read(name);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

struct ZipWriter::Impl {
  zip_t* za = nullptr;
  // libzip reads the buffers when the archive is closed: keep them until then.
  std::vector<std::unique_ptr<std::vector<uint8_t>>> buffers;
};

ZipWriter::ZipWriter(const std::string& path) : path_(path), impl_(std::make_unique<Impl>()) {
  int err = 0;
  impl_->za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!impl_->za) throw std::runtime_error("cannot create archive " + path);
}

ZipWriter::~ZipWriter() {
  try {
    Close();
  } catch (...) {
  }
}

void ZipWriter::Add(const std::string& name, const std::vector<uint8_t>& bytes) {
  if (!impl_->za) throw std::runtime_error("archive " + path_ + " is closed");
  auto buf = std::make_unique<std::vector<uint8_t>>(bytes);
  // The final 0 leaves the buffer's ownership here; libzip keeps only the pointer. The vector is
  // on the heap, so growth of the buffers list does not move its bytes.
  zip_source_t* src = zip_source_buffer(impl_->za, buf->data(), buf->size(), 0);
  if (!src || zip_file_add(impl_->za, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
    // libzip takes over the source only when the add succeeds. Adding a name twice replaces the
    // earlier entry.
    if (src) zip_source_free(src);
    throw std::runtime_error("cannot add " + name + " to " + path_ + ": " + zip_strerror(impl_->za));
  }
  impl_->buffers.push_back(std::move(buf));
}

void ZipWriter::Add(const std::string& name, const std::string& text) {
  Add(name, std::vector<uint8_t>(text.begin(), text.end()));
}

void ZipWriter::Close() {
  if (!impl_->za) return;
  zip_t* za = impl_->za;
  // Cleared before the attempt, so after a failure the destructor's Close returns at once instead
  // of using a discarded handle.
  impl_->za = nullptr;
  if (zip_close(za) != 0) {
    std::string reason = zip_strerror(za);
    // A failed zip_close leaves the archive open, so it must be discarded, after its error text is
    // copied.
    zip_discard(za);
    throw std::runtime_error("cannot write archive " + path_ + ": " + reason);
  }
  impl_->buffers.clear();
}

}  // namespace engine
