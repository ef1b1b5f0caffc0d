// The run over the command line's paths. The walk goes on in the calling
// thread while workers process the files it found; results are shown in
// walk order from a window of pending files, so memory stays bounded and
// the output is the same whatever the number of workers.
//
// The calling thread alone walks, shows and keeps the window and the
// names of the pending files; the workers share with it only the queue
// of files to do, taken under one lock once per file, and each file's
// done flag. The files found are handed over some at a time with one
// wake-up, and a worker woken wakes the next while files are left, so
// that the walk does not pay a wake-up for each file (or each worker)
// when the workers are quicker than it. So with many workers and little
// work per file the lock is seldom contended.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "cmd/internal/srcdriver/srcdriver.h"

namespace srcdriver {

namespace {

// sameFileKey is the path with separators, "." elements and letter case
// evened out, so that one file named twice (as an argument and again by a
// walk, say) is recognised: its second processing must see what the first
// wrote. Two different files that get the same key are merely processed
// one after the other.
std::string sameFileKey(const std::string& path) {
  std::string key;
  size_t i = 0;
  bool rooted = !path.empty() && (path[0] == '/' || path[0] == '\\');
  while (i < path.size()) {
    size_t j = i;
    while (j < path.size() && path[j] != '/' && path[j] != '\\') j++;
    std::string_view elem(path.data() + i, j - i);
    if (!elem.empty() && elem != ".") {
      if (!key.empty() || rooted) key += '/';
      for (char c : elem) key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    i = j + 1;
  }
  if (key.empty() && rooted) key.push_back('/');
  return key;
}

struct job {
  std::string path;
  bool useStdin = false;
  std::string key;  // empty for a job that only reports
  Results results;
  size_t held = 0;  // bytes its results hold once done
  // Set, under the lock, once the results are complete; read without it
  // by the calling thread.
  std::atomic<bool> done{false};
};

// The files waiting to be shown: many, so that the workers never run dry
// while the walking thread waits for a turn on a busy machine, but never
// holding more than maxHeld bytes of finished results (a formatted text
// each, for kafmt without flags) beyond those of the files being worked on.
constexpr size_t maxHeld = size_t(64) << 20;

// Files found are handed to the workers this many at a time, or sooner
// when the walk is about to wait: for a turn of the window, or to list a
// directory.
constexpr size_t handOver = 32;

// A thread that waits for the oldest pending file waits for one this many
// further on instead, so as not to be woken for every file when they are
// done in turn (with few workers they are, one by one).
constexpr size_t waitAhead = 16;

class runner {
 public:
  // With sameFiles unset no file can come twice (one walk names each file
  // once), so none is looked for.
  runner(const Process& process, int workers, bool sameFiles)
      : process_(process), window_(static_cast<size_t>(std::max(4096, 64 * workers))), sameFiles_(sameFiles) {
    // Workers the system will not start are done without; with none at
    // all the files are processed in this thread.
    try {
      for (int i = 0; workers > 1 && i < workers; i++) threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
    }
  }

  ~runner() {
    {
      std::lock_guard<std::mutex> l(mu_);
      closing_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  void file(const std::string& path, bool useStdin) {
    auto j = std::make_unique<job>();
    j->path = path;
    j->useStdin = useStdin;
    if (sameFiles_) j->key = sameFileKey(path);
    // A file still pending from earlier is finished first.
    while (pendingKey(j->key)) showHead(true);
    if (threads_.empty()) {
      runJob(*j);
      j->done.store(true, std::memory_order_relaxed);
      push(std::move(j), false);
    } else {
      push(std::move(j), true);
    }
  }

  // directory tells that the walk is about to list a directory, which may
  // take a while: the files found so far are handed over first.
  void directory() { handOut(); }

  void report(const errors::Error& err) {
    auto j = std::make_unique<job>();
    j->results.Report(err);
    j->done.store(true, std::memory_order_relaxed);
    push(std::move(j), false);
  }

  // finish shows every result still pending; it returns whether nothing
  // was reported during the run.
  bool finish() {
    handOut();
    while (showHead(true)) {
    }
    return ok_;
  }

 private:
  void push(std::unique_ptr<job> j, bool queue) {
    if (!j->key.empty()) keys_[j->key]++;
    if (queue) found_.push_back(j.get());
    pending_.push_back(std::move(j));
    if (found_.size() >= handOver) handOut();
    while (full() && showHead(true)) {
    }
    while (showHead(false)) {
    }
  }

  // handOut puts the files found on the workers' queue and wakes one
  // worker waiting, if any (which wakes the next).
  void handOut() {
    if (found_.empty()) return;
    bool wake = false;
    {
      std::lock_guard<std::mutex> l(mu_);
      todo_.insert(todo_.end(), found_.begin(), found_.end());
      wake = idle_ > 0;
    }
    found_.clear();
    if (wake) ready_.notify_one();
  }

  bool pendingKey(const std::string& key) const { return keys_.count(key) != 0; }

  bool full() const {
    return pending_.size() >= window_ || held_.load(std::memory_order_relaxed) > maxHeld;
  }

  // showHead shows the results of the oldest pending job, waiting for it
  // when wait is set; it returns whether it showed one.
  bool showHead(bool wait) {
    if (pending_.empty()) return false;
    job* head = pending_.front().get();
    if (!head->done.load(std::memory_order_acquire)) {
      if (!wait) return false;
      handOut();
      // Those before it are mostly done by then too; the results it lets
      // pile up are kept to a share of the bound.
      const job* ahead = pending_[std::min(pending_.size() - 1, waitAhead)].get();
      if (held_.load(std::memory_order_relaxed) <= maxHeld / 2 && !ahead->done.load(std::memory_order_acquire)) {
        await(ahead);
      }
      await(head);
    }
    std::unique_ptr<job> j = std::move(pending_.front());
    pending_.pop_front();
    held_.fetch_sub(j->held, std::memory_order_relaxed);
    // The key is released only once the rewrites held back have been done.
    if (!j->results.Show()) ok_ = false;
    if (!j->key.empty()) {
      auto k = keys_.find(j->key);
      if (--k->second == 0) keys_.erase(k);
    }
    return true;
  }

  // await waits until j is done.
  void await(const job* j) {
    std::unique_lock<std::mutex> l(mu_);
    awaited_ = j;
    done_.wait(l, [j] { return j->done.load(std::memory_order_relaxed); });
    awaited_ = nullptr;
  }

  // work takes a file at a time; marking one done and taking the next is
  // one turn of the lock.
  void work() {
    job* finished = nullptr;
    for (;;) {
      job* j = nullptr;
      bool wake = false;
      {
        std::unique_lock<std::mutex> l(mu_);
        if (finished != nullptr) {
          finished->done.store(true, std::memory_order_release);
          if (finished == awaited_) {
            l.unlock();
            done_.notify_one();
            l.lock();
          }
          finished = nullptr;
        }
        idle_++;
        ready_.wait(l, [this] { return closing_ || !todo_.empty(); });
        idle_--;
        if (todo_.empty()) return;
        j = todo_.front();
        todo_.pop_front();
        wake = !todo_.empty() && idle_ > 0;
      }
      if (wake) ready_.notify_one();
      runJob(*j);
      j->held = j->results.Size();
      held_.fetch_add(j->held, std::memory_order_relaxed);
      finished = j;
    }
  }

  void runJob(job& j) {
    try {
      if (errors::Error err = process_(j.path, j.useStdin, j.results); err) j.results.Report(err);
    } catch (const std::bad_alloc&) {
      // Whatever the work held is gone with the unwinding; what it showed
      // before stays, as it would have been shown by then.
      j.results.Report(errors::New(j.path + ": out of memory"));
    }
  }

  const Process& process_;
  const size_t window_;
  const bool sameFiles_;

  // Shared with the workers, under mu_.
  std::mutex mu_;
  std::condition_variable ready_, done_;
  std::deque<job*> todo_;
  bool closing_ = false;
  int idle_ = 0;                // workers waiting for a file
  const job* awaited_ = nullptr;  // the oldest pending file, while waited for
  std::atomic<size_t> held_{0};   // bytes held by finished results

  // The calling thread's own.
  std::vector<job*> found_;  // pending and not yet handed over
  std::deque<std::unique_ptr<job>> pending_;
  std::unordered_map<std::string, int> keys_;
  bool ok_ = true;
  std::vector<std::thread> threads_;
};

}  // namespace

int DefaultWorkers() { return os::NumCPU(); }

bool Run(const std::vector<std::string>& paths, const Process& process, int workers) {
  os::HoldFreedMemory();
  if (paths.empty()) workers = 1;
  runner r(process, std::max(1, workers), paths.size() > 1);
  if (paths.empty()) {
    r.file("standard input", true);
    return r.finish();
  }
  for (const std::string& path : paths) {
    auto st = os::Stat(path);
    if (st.err) {
      r.report(st.err);
    } else if (st.value.IsDir) {
      os::Walk(path, [&r](const std::string& p, const os::FileInfo* info, const errors::Error& err) {
        if (err) {
          r.report(err);
        } else if (info != nullptr && info->IsDir) {
          r.directory();
        } else if (info != nullptr && IsKaFile(*info)) {
          r.file(p, false);
        }
        return errors::Error();
      }, os::WalkInfo::Kind);
    } else {
      r.file(path, false);
    }
  }
  return r.finish();
}

}  // namespace srcdriver
