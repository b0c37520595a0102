#include "fleet/package_cache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "download/download_mgr.h"
#include "engine/io/file_system.h"
#include "engine/loop/frame_loop.h"

namespace skyloft::fleet {

namespace {

int64_t LengthOf(const std::string& path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  return ec ? -1 : static_cast<int64_t>(n);
}

}  // namespace

PackageCache::PackageCache(std::string dir, int jobs, bool offline)
    : dir_(std::move(dir)), jobs_(jobs < 1 ? 1 : jobs), offline_(offline) {
  try {
    engine::fs::CreateDirectories(dir_);
  } catch (const std::exception& e) {
    throw std::runtime_error("the package cache " + dir_ + " cannot be made: " + e.what());
  }
  const std::string lock = dir_ + "/.lock";
  lockFd_ = ::open(lock.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
  if (lockFd_ < 0) throw std::runtime_error("the package cache " + dir_ + " cannot be used: " + std::strerror(errno));
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(lockFd_);
    lockFd_ = -1;
    throw std::runtime_error("the package cache " + dir_ +
                             " is in use by another fleet run; wait for it to end, or give another --cache DIR");
  }
}

PackageCache::~PackageCache() {
  // The downloads still running stop; their bytes stay for the next run.
  for (auto& [name, e] : entries_) {
    if (e.task) e.task->Pause();
  }
  if (lockFd_ >= 0) ::close(lockFd_);
}

bool PackageCache::IsComplete(const std::string& file) {
  const std::string record = CompletePath(file);
  if (!engine::fs::FileExists(record) || !engine::fs::FileExists(file)) return false;
  try {
    return std::stoll(engine::fs::ReadAllText(record)) == LengthOf(file);
  } catch (const std::exception&) {
    return false;
  }
}

void PackageCache::Fetch(const FleetPackage& package, Done done) {
  auto [at, added] = entries_.try_emplace(package.apkName);
  Entry& e = at->second;
  if (added) {
    e.package = package;
    order_.push_back(package.apkName);
  }
  if (e.state == Entry::State::Done || e.state == Entry::State::Failed) {
    // Answered on a later frame, as every answer.
    std::weak_ptr<char> alive = alive_;
    Answer answer = e.answer;
    engine::FrameLoop::Main().Post([alive, done, answer] {
      if (!alive.expired()) done(answer);
    });
    return;
  }
  e.waiting.push_back(std::move(done));
  if (!added) return;
  const std::string file = dir_ + "/" + package.apkName;
  if (offline_ || stopped_) {
    Answer answer;
    if (stopped_) {
      answer.error = "stopped";
    } else if (IsComplete(file)) {
      answer.ok = true;
      answer.path = file;
      answer.reused = true;
      ++reused_;
    } else {
      answer.error = "not in the cache " + dir_ + " (--offline downloads nothing)";
    }
    std::weak_ptr<char> alive = alive_;
    const std::string name = package.apkName;
    engine::FrameLoop::Main().Post([this, alive, name, answer] {
      if (!alive.expired()) Finish(name, answer);
    });
    return;
  }
  StartWaiting();
}

void PackageCache::StartWaiting() {
  if (offline_) return;
  for (const auto& name : order_) {
    if (running_ >= jobs_ || stopped_) return;
    Entry& e = entries_.at(name);
    if (e.state != Entry::State::Waiting) continue;
    e.state = Entry::State::Running;
    ++running_;
    const std::string file = dir_ + "/" + name;
    std::weak_ptr<char> alive = alive_;
    e.task = MyFramework::DownloadMgr::CreateDownloadTask(
        e.package.url, file,
        [this, alive, name, file](float progress) {
          if (alive.expired()) return;
          Entry& entry = entries_.at(name);
          if (!entry.wrote) {
            // Bytes are written to the file: it is not complete until the
            // download says so.
            entry.wrote = true;
            engine::fs::DeleteFile(CompletePath(file));
          }
          entry.progress = progress;
        },
        [this, alive, name](const std::string& error) {
          if (alive.expired()) return;
          Answer a;
          a.error = error;
          Finish(name, a);
        },
        [this, alive, name] {
          if (alive.expired()) return;
          Answer a;
          a.error = "stopped";
          Finish(name, a);
        },
        [this, alive, name, file] {
          if (alive.expired()) return;
          Answer a;
          try {
            engine::fs::WriteAllText(CompletePath(file), std::to_string(LengthOf(file)));
            a.ok = true;
            a.path = file;
          } catch (const std::exception& ex) {
            a.error = std::string("the cache cannot keep the file: ") + ex.what();
          }
          Finish(name, a);
        });
    e.task->refuseWebPages = true;
    e.task->Start();
  }
}

void PackageCache::Finish(const std::string& apkName, Answer answer) {
  Entry& e = entries_.at(apkName);
  if (e.state == Entry::State::Running) --running_;
  e.state = answer.ok ? Entry::State::Done : Entry::State::Failed;
  if (answer.ok && e.task) {
    (e.wrote ? downloaded_ : reused_) += 1;
    answer.reused = !e.wrote;
  }
  e.answer = answer;
  e.task.reset();
  e.progress = -1;
  std::vector<Done> waiting = std::move(e.waiting);
  e.waiting.clear();
  for (auto& done : waiting) done(answer);
  StartWaiting();
}

void PackageCache::StopAll() {
  if (stopped_) return;
  stopped_ = true;
  for (const auto& name : order_) {
    Entry& e = entries_.at(name);
    if (e.state == Entry::State::Running && e.task) {
      e.task->Pause();
    } else if (e.state == Entry::State::Waiting) {
      Answer a;
      a.error = "stopped";
      Finish(name, a);
    }
  }
}

float PackageCache::Progress(const std::string& apkName) const {
  auto at = entries_.find(apkName);
  return at == entries_.end() ? -1.0f : at->second.progress;
}

bool PackageCache::Idle() const { return running_ == 0; }

}  // namespace skyloft::fleet
