#include "engine/process/child_process.h"

#include <gio/gio.h>
#include <signal.h>
#include <sys/types.h>

#include <cmath>
#include <cstdlib>

namespace engine::process {

namespace {

// The last line that is not blank, without trailing blanks; text of blanks alone gives an empty
// string. For "start\nfailed \n\n" the end is the d of "failed" and the search back from there
// stops at the first line break, which leaves "failed".
std::string LastLine(const std::string& text) {
  size_t end = text.find_last_not_of(" \t\r\n");
  if (end == std::string::npos) return "";
  size_t start = text.find_last_of('\n', end);
  start = start == std::string::npos ? 0 : start + 1;
  return text.substr(start, end - start + 1);
}

// "16 MiB", "512 KiB" or "100 bytes".
std::string SizeText(size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

// The programs running now by process id (0: a free slot), for
// EndRunningChildren, which may run in a signal handler: lock-free atomics
// only.
constexpr size_t kChildSlots = 64;
std::atomic<pid_t> runningChildren[kChildSlots];
std::atomic<bool> endingAll{false};
static_assert(std::atomic<pid_t>::is_always_lock_free);

// The slot the child is noted in; kChildSlots when all are taken (it then
// ends with its time limit, as before).
size_t NoteRunning(pid_t pid) {
  for (size_t i = 0; i < kChildSlots; ++i) {
    pid_t none = 0;
    if (runningChildren[i].compare_exchange_strong(none, pid)) return i;
  }
  return kChildSlots;
}

pid_t ProcessIdOf(GSubprocess* child) {
  const gchar* id = g_subprocess_get_identifier(child);
  return id ? static_cast<pid_t>(std::atoi(id)) : 0;
}

struct Run;

// One of the program's output pipes, read in pieces into `text`.
struct Pipe {
  Run* run = nullptr;
  GInputStream* stream = nullptr;
  std::string text;
  bool open = true;
  char buffer[64 * 1024];
};

// The state of one run, shared with GLib's callbacks on this thread's own
// main context.
struct Run {
  GSubprocess* child = nullptr;
  GCancellable* cancellable = nullptr;
  bool timedOut = false;
  bool stopped = false;
  bool tooMuchOutput = false;
  size_t maxOutputBytes = 0;
  size_t outputBytes = 0;
  Pipe out, err;
  GError* error = nullptr;
  // May be empty, in which case no stop check is set up.
  std::shared_ptr<std::atomic<bool>> stop;
};

void Kill(Run* run);
void ReadMore(Pipe* pipe);

void OnRead(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pipe = static_cast<Pipe*>(data);
  Run* run = pipe->run;
  GError* error = nullptr;
  const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
  if (n > 0) {
    size_t keep = static_cast<size_t>(n);
    run->outputBytes += keep;
    if (run->maxOutputBytes && run->outputBytes > run->maxOutputBytes) {
      // An answer without end: what came within the limit is kept, and the
      // program goes before it can take the memory.
      keep -= run->outputBytes - run->maxOutputBytes;
      pipe->text.append(pipe->buffer, keep);
      run->tooMuchOutput = true;
      pipe->open = false;
      Kill(run);
      return;
    }
    pipe->text.append(pipe->buffer, keep);
    ReadMore(pipe);
    return;
  }
  if (error) {
    // A cancelled read is the run being ended, not a fault of its output.
    if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) && !run->error) {
      run->error = error;
    } else {
      g_error_free(error);
    }
  }
  pipe->open = false;
}

void ReadMore(Pipe* pipe) {
  g_input_stream_read_async(pipe->stream, pipe->buffer, sizeof pipe->buffer, G_PRIORITY_DEFAULT,
                            pipe->run->cancellable, OnRead, pipe);
}

// Leaves done alone: the cancelled communication still calls OnCommunicated, and that is what ends
// the wait.
void Kill(Run* run) {
  g_subprocess_force_exit(run->child);
  // Output pipes held open by a grandchild must not keep the run waiting.
  g_cancellable_cancel(run->cancellable);
}

gboolean OnTimeout(gpointer data) {
  auto* run = static_cast<Run*>(data);
  run->timedOut = true;
  Kill(run);
  return G_SOURCE_REMOVE;
}

gboolean OnStopCheck(gpointer data) {
  auto* run = static_cast<Run*>(data);
  if (run->stop && run->stop->load()) {
    run->stopped = true;
    Kill(run);
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

// Prefers the run's own error, then the last line of the error output, then that of the normal
// output. A program that printed "no such file" and exited with 2 gives "no such file (exit status
// 2)"; a silent one gives the status alone.
std::string ChildProcessResult::Problem() const {
  if (!error.empty()) return error;
  std::string line = LastLine(err);
  if (line.empty()) line = LastLine(out);
  std::string status = exited ? "exit status " + std::to_string(exitStatus) : "ended by a signal";
  return line.empty() ? status : line + " (" + status + ")";
}

void EndRunningChildren() {
  endingAll.store(true);
  for (auto& child : runningChildren) {
    const pid_t pid = child.load();
    if (pid > 0) ::kill(pid, SIGKILL);
  }
}

std::optional<std::string> FindProgram(const std::string& name) {
  if (name.empty()) return std::nullopt;
  gchar* found = g_find_program_in_path(name.c_str());
  if (!found) return std::nullopt;
  std::string path(found);
  g_free(found);
  return path;
}

ChildProcessResult RunChildProcess(const std::vector<std::string>& argv, const ChildProcessOptions& options) {
  ChildProcessResult result;
  if (argv.empty()) {
    result.error = "no program to run";
    return result;
  }
  if (endingAll.load()) {
    result.error = "cannot run " + argv[0] + ": the app is ending";
    return result;
  }
  std::vector<const gchar*> args;
  for (const auto& a : argv) args.push_back(a.c_str());
  args.push_back(nullptr);

  // A context of this thread's own, so the run never touches another
  // thread's GLib main loop.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);

  Run run;
  run.stop = options.stop;
  run.maxOutputBytes = options.maxOutputBytes;
  GError* spawnError = nullptr;
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(
      static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE));
  // No input: the program reads an empty file, never this process's input.
  g_subprocess_launcher_set_stdin_file_path(launcher, "/dev/null");
  run.child = g_subprocess_launcher_spawnv(launcher, args.data(), &spawnError);
  g_object_unref(launcher);
  if (!run.child) {
    result.error = "cannot run " + argv[0] + ": " + (spawnError ? spawnError->message : "unknown error");
    if (spawnError) g_error_free(spawnError);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return result;
  }
  result.started = true;
  const pid_t pid = ProcessIdOf(run.child);
  const size_t slot = pid > 0 ? NoteRunning(pid) : kChildSlots;
  // The app may have begun to end between the check above and the note.
  if (endingAll.load()) g_subprocess_force_exit(run.child);
  run.cancellable = g_cancellable_new();
  for (Pipe* pipe : {&run.out, &run.err}) pipe->run = &run;
  run.out.stream = g_subprocess_get_stdout_pipe(run.child);
  run.err.stream = g_subprocess_get_stderr_pipe(run.child);
  ReadMore(&run.out);
  ReadMore(&run.err);

  const double seconds = options.timeoutSeconds > 0 ? options.timeoutSeconds : 30;
  GSource* timeout = g_timeout_source_new(static_cast<guint>(std::ceil(seconds * 1000)));
  g_source_set_callback(timeout, OnTimeout, &run, nullptr);
  g_source_attach(timeout, context);
  GSource* stopCheck = nullptr;
  if (run.stop) {
    stopCheck = g_timeout_source_new(100);
    g_source_set_callback(stopCheck, OnStopCheck, &run, nullptr);
    g_source_attach(stopCheck, context);
  }
  while (run.out.open || run.err.open) g_main_context_iteration(context, TRUE);
  g_source_destroy(timeout);
  g_source_unref(timeout);
  if (stopCheck) {
    g_source_destroy(stopCheck);
    g_source_unref(stopCheck);
  }
  // No longer one to end: forgotten as soon as its output is over, so that
  // its id is not signalled once the system may give it to another process.
  if (slot < kChildSlots) runningChildren[slot].store(0);
  // The child is reaped before its status is read (it may have been killed
  // while its pipes were still open).
  g_subprocess_wait(run.child, nullptr, nullptr);

  result.out = std::move(run.out.text);
  result.err = std::move(run.err.text);
  result.timedOut = run.timedOut;
  result.tooMuchOutput = run.tooMuchOutput;
  result.stopped = run.stopped;
  if (g_subprocess_get_if_exited(run.child)) {
    result.exited = true;
    result.exitStatus = g_subprocess_get_exit_status(run.child);
  }
  if (run.timedOut) {
    result.exited = false;
    result.error = argv[0] + " did not finish within " + std::to_string(static_cast<int>(std::ceil(seconds))) +
                   " s and was stopped";
  } else if (run.tooMuchOutput) {
    result.exited = false;
    result.error = argv[0] + " printed more than " + SizeText(run.maxOutputBytes) + " and was stopped";
  } else if (run.stopped) {
    result.exited = false;
    result.error = argv[0] + " was stopped";
  } else if (run.error) {
    result.error = std::string("cannot read the output of ") + argv[0] + ": " + run.error->message;
  }
  if (run.error) g_error_free(run.error);
  g_object_unref(run.cancellable);
  g_object_unref(run.child);
  // Sources of the cancelled communication may still be pending.
  while (g_main_context_pending(context)) g_main_context_iteration(context, FALSE);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return result;
}

}  // namespace engine::process
