// The transfer queue: files moved in the background, over connections of
// its own, while the user browses. The main thread adds, removes, retries,
// pauses and reads; each connection runs on a thread of its own, owns its
// session, and never draws or asks anybody: what it has to tell waits here
// until the main thread takes it.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "ftp/engine_observer.h"
#include "ftp/session.h"
#include "transfer/queue_file.h"

enum QueueState : int { QS_WAITING, QS_RUNNING, QS_DONE, QS_FAILED, QS_SKIPPED, QS_STOPPED, QS_REMOVED };
enum QueueEvent : int { QE_TAKEN, QE_DONE, QE_FAILED, QE_SKIPPED, QE_STOPPED, QE_LOST, QE_RETRY, QE_REMOVE };

// A file whose connection was lost is tried again, with resume, until it
// has been tried this many times.
constexpr int QUEUE_TRIES_MAX = 3;

// The state an item goes to on event after tries tries; from itself when
// the event does not apply there (a running item is never removed, a
// done one never retried).
QueueState queue_next(QueueState from, QueueEvent event, int tries);

// The rate a running file is shown with at now: 0 until its data has come
// for a moment.
double shown_rate(const TransferProgress& file, double now);

// One file to move, as a batch hands it to the queue.
struct QueueFile {
  int direction = 0;  // TRANSFER_RECEIVE or TRANSFER_SEND
  std::string remote_dir, remote_name, local_dir, local_name;
  std::int64_t size = 0;
  std::tm time{};
  // An upload whose server copy may be its start (it was stopped on its
  // way): the server's size is asked, and the part checked, before it goes on.
  bool resume_upload = false;
};

struct QueueItem {
  QueueFile file;
  int site_no = 0;   // index of the login it is moved with
  int batch = 0;  // the batch it came with: one bell per batch that failed
  QueueState state = QS_WAITING;
  std::string reason;  // why it failed, was skipped or stopped
  int tries = 0;
  TransferProgress progress{};
  double rate = 0;  // bytes per second while it runs
  bool stop_asked = false;
  long long not_before_ms = 0;  // a retry waits out its back-off
  // The settings as they were when the batch was queued: what moves it
  // reads these, whatever the user edits meanwhile.
  std::shared_ptr<const Settings> settings;
};

// An item whose state changed for good (done, failed, skipped, stopped),
// for the main thread's log line, bell and panels.
struct QueueEnded {
  std::size_t item;
  QueueState state;
  int batch;
  int direction;
  std::string local_dir;
  std::string name;  // the remote path of a download, the local name of an upload
  std::string reason;
};

struct QueueSummary {
  int running = 0, waiting = 0, done = 0, failed = 0, skipped = 0, stopped = 0;
  double rate = 0;  // of the running items together
  bool active() const { return running + waiting > 0; }
};

class TransferQueue {
 public:
  TransferQueue() = default;
  TransferQueue(const TransferQueue&) = delete;
  TransferQueue& operator=(const TransferQueue&) = delete;
  ~TransferQueue();

  // The login (host, port, user, password, firewall, TLS and the
  // certificate let in) that items of browsing's site_no are moved with:
  // the index of the site_no, the same for the same site_no.
  int add_site(const Session& browsing);
  // Appends files as one batch of site_no, with a copy of the settings as
  // they are now; returns the batch's number. On the main thread.
  int add_batch(int site_no, const std::vector<QueueFile>& files);
  // Starts connections for waiting items, up to `connections` at once in
  // all; joins those that ended. Call it often.
  void run(int connections);
  // By row of the list as shown (removed items are not shown).
  bool remove(std::size_t row);
  bool retry(std::size_t row);
  bool stop(std::size_t row);
  void set_paused(bool paused);
  bool paused() const;
  // Stops every running item (the parts kept) and waits for every
  // connection to end; the items stay as they are.
  void stop_all();
  // Every item removed.
  void clear();

  std::vector<QueueEnded> take_ended();
  // Whether a connection logged a line since the last call.
  bool take_log_changed();
  // A connection met an end the engine cannot go on from: the text, once.
  std::string take_fatal();
  QueueSummary summary() const;
  std::size_t rows() const;
  // Items of rows first to first + count - 1, as shown.
  std::vector<QueueItem> items(std::size_t first, std::size_t count) const;
  // The waiting, running, failed and stopped items, for the next start.
  SavedQueue unfinished() const;
  int connections() const;

 private:
  struct Site {
    SavedSite key;
    std::shared_ptr<const Session> login;  // replaced whole, never changed: connections copy it
  };
  class LaneObserver;
  struct Lane {
    std::thread thread;
    bool ended = false;
    bool in_fatal = false;
  };
  void lane_main(std::size_t lane);
  long next_item(std::unique_lock<std::mutex>& hold, int site_no);
  QueueEvent move_file(Session& s, LaneObserver& observer, std::size_t index, const QueueFile& f, std::string* why);
  // Under lock: the next item a connection on site_no may take, or -1;
  // *wait_ms how long until one is due when none is now.
  long take(int site_no, long long* wait_ms);
  void end_item(std::size_t index, QueueEvent event, const std::string& reason);
  std::size_t index_of_row(std::size_t row) const;
  int site_index(const SavedSite& key) const;

  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Site> sites_;
  std::vector<QueueItem> items_;
  std::vector<std::unique_ptr<Lane>> lanes_;
  std::vector<QueueEnded> ended_;
  int batches_ = 0;
  int running_lanes_ = 0;
  bool paused_ = false;
  bool stopping_ = false;
  bool log_changed_ = false;
  std::string fatal_;
};

// The program's one queue.
TransferQueue& transfer_queue();
