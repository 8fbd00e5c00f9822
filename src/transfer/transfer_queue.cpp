#include "transfer/transfer_queue.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "config/messages.h"
#include "ftp/cc_log.h"
#include "ftp/session_pool.h"
#include "ftp/site_memory.h"
#include "transfer/file_transfer.h"
#include "transfer/local_name.h"
#include "transfer/transfer2.h"
#include "transfer/upload_resume.h"
#include "util/clock.h"
#include "util/paths.h"
#include "util/signal_free_thread.h"

namespace {

struct Step {
  QueueState from;
  QueueEvent event;
  QueueState to;
};

// Every move an item can make; anything else leaves it where it is. A lost
// connection is resolved by queue_next itself (tries against the limit).
constexpr Step STEPS[] = {
    {QS_WAITING, QE_TAKEN, QS_RUNNING},   {QS_RUNNING, QE_DONE, QS_DONE},
    {QS_RUNNING, QE_FAILED, QS_FAILED},   {QS_RUNNING, QE_SKIPPED, QS_SKIPPED},
    {QS_RUNNING, QE_STOPPED, QS_STOPPED}, {QS_FAILED, QE_RETRY, QS_WAITING},
    {QS_STOPPED, QE_RETRY, QS_WAITING},   {QS_SKIPPED, QE_RETRY, QS_WAITING},
    {QS_WAITING, QE_REMOVE, QS_REMOVED},  {QS_DONE, QE_REMOVE, QS_REMOVED},
    {QS_FAILED, QE_REMOVE, QS_REMOVED},   {QS_SKIPPED, QE_REMOVE, QS_REMOVED},
    {QS_STOPPED, QE_REMOVE, QS_REMOVED},
};

// The wait before a file whose connection was lost is tried again: 2, 4,
// 8 seconds, as a reconnection backs off.
long long back_off_ms(int tries) { return 1000LL << std::clamp(tries, 1, 5); }

std::string path_in(const std::string& dir, const std::string& name) {
  std::string path = dir;
  path_join(path, name);
  return path;
}

bool shown(const QueueItem& item) { return item.state != QS_REMOVED; }

}  // namespace

double shown_rate(const TransferProgress& file, double now) {
  // The first blocks come in a burst: a rate over a moment would be absurd.
  constexpr double SETTLE_SECONDS = 0.5;
  if (file.transferred == 0 || now - file.start < SETTLE_SECONDS) return 0;
  return measured_rate(file.transferred, file.start, now);
}

QueueState queue_next(QueueState from, QueueEvent event, int tries) {
  if (from == QS_RUNNING && event == QE_LOST) return tries < QUEUE_TRIES_MAX ? QS_WAITING : QS_FAILED;
  for (const Step& step : STEPS)
    if (step.from == from && step.event == event) return step.to;
  return from;
}

// A queue connection's observer: it shows nothing and asks nobody. The
// existing-file questions are settled by the unattended table (the
// session is unattended); a question that comes anyway is answered "no".
class TransferQueue::LaneObserver : public EngineObserver {
 public:
  LaneObserver(TransferQueue& queue, std::size_t lane) : queue_(queue), lane_(lane) {}
  void set_item(long item) { item_ = item; }
  std::string notice_text() const { return notice_; }
  void control_log_changed() override {
    const std::lock_guard<std::mutex> hold(queue_.lock_);
    queue_.log_changed_ = true;
  }
  void file_starting(const TransferReport& report) override { progress(report, false); }
  void progress(const TransferReport& report, bool /*file_end*/) override {
    const std::lock_guard<std::mutex> hold(queue_.lock_);
    if (item_ < 0) return;
    QueueItem& item = queue_.items_[static_cast<std::size_t>(item_)];
    item.progress = report.file;
    item.rate = shown_rate(report.file, time_now());
  }
  StopRequest stop_requested(int /*display_kind*/) override {
    const std::lock_guard<std::mutex> hold(queue_.lock_);
    if (queue_.stopping_) return STOP_HALT;
    return item_ >= 0 && queue_.items_[static_cast<std::size_t>(item_)].stop_asked ? STOP_HALT : STOP_NONE;
  }
  // A connection lost is the queue's to try again, with its own back-off.
  StopRequest wait_for_key(int /*milliseconds*/) override { return STOP_HALT; }
  void notice(NoticeKind /*kind*/, const char* text) override { notice_ = text; }
  int ask_existing_file(const char* /*text*/, const char* /*buttons*/) override { return 0; }
  bool ask_text(const char*, std::string&, int, TextKind) override { return false; }
  // Only the main thread may end the program: it shows text and ends;
  // this connection waits for that.
  void fatal(const char* text) override {
    std::unique_lock<std::mutex> hold(queue_.lock_);
    queue_.fatal_ = text;
    for (auto& lane : queue_.lanes_)
      if (lane->thread.get_id() == std::this_thread::get_id()) lane->in_fatal = true;
    queue_.changed_.wait(hold, [] { return false; });
  }

 private:
  TransferQueue& queue_;
  std::size_t lane_;
  long item_ = -1;
  std::string notice_;
};

TransferQueue::~TransferQueue() { stop_all(); }

int TransferQueue::site_index(const SavedSite& key) const {
  for (std::size_t i = 0; i < sites_.size(); i++)
    if (sites_[i].key == key) return static_cast<int>(i);
  return -1;
}

int TransferQueue::add_site(const Session& browsing) {
  auto login = std::make_shared<Session>();
  copy_login(*login, browsing);
  // A queue's connection never asks: an existing file is settled by the table.
  login->unattended = 1;
  const SavedSite key{browsing.host, browsing.port, browsing.user};
  const std::lock_guard<std::mutex> hold(lock_);
  int index = site_index(key);
  if (index < 0) {
    index = static_cast<int>(sites_.size());
    sites_.push_back(Site{key, nullptr});
  }
  sites_[static_cast<std::size_t>(index)].login = std::move(login);
  return index;
}

int TransferQueue::add_batch(int site_no, const std::vector<QueueFile>& files) {
  const auto copy = std::make_shared<const Settings>(settings);
  {
    const std::lock_guard<std::mutex> hold(lock_);
    ++batches_;
    for (const QueueFile& file : files) {
      QueueItem item;
      item.file = file;
      item.settings = copy;
      item.site_no = site_no;
      item.batch = batches_;
      items_.push_back(std::move(item));
    }
  }
  changed_.notify_all();
  return batches_;
}

void TransferQueue::run(int connections) {
  std::vector<std::unique_ptr<Lane>> ended;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    for (auto it = lanes_.begin(); it != lanes_.end();) {
      if ((*it)->ended) {
        ended.push_back(std::move(*it));
        it = lanes_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& lane : ended) lane->thread.join();
  const std::lock_guard<std::mutex> hold(lock_);
  if (paused_ || stopping_) return;
  std::size_t waiting = 0;
  for (const QueueItem& item : items_)
    if (item.state == QS_WAITING) ++waiting;
  while (static_cast<int>(lanes_.size()) < connections && waiting > lanes_.size()) {
    auto lane = std::make_unique<Lane>();
    Lane* started = lane.get();
    lanes_.push_back(std::move(lane));
    started->thread = signal_free_thread(&TransferQueue::lane_main, this, lanes_.size() - 1 + QUEUE_TAG_BASE);
  }
}

long TransferQueue::take(int site_no, long long* wait_ms) {
  const long long now = monotonic_ms();
  long chosen = -1;
  *wait_ms = -1;
  if (paused_ || stopping_) return -1;
  for (std::size_t i = 0; i < items_.size(); i++) {
    const QueueItem& item = items_[i];
    if (item.state != QS_WAITING) continue;
    if (item.not_before_ms > now) {
      const long long due = item.not_before_ms - now;
      *wait_ms = *wait_ms < 0 ? due : std::min(*wait_ms, due);
      continue;
    }
    // The connection's own site_no first: no new login for it.
    if (chosen < 0 || (item.site_no == site_no && items_[static_cast<std::size_t>(chosen)].site_no != site_no))
      chosen = static_cast<long>(i);
    if (item.site_no == site_no) break;
  }
  return chosen;
}

// Under lock: the next item for a connection on site_no, marked running,
// or -1 when there is none and none is due (the connection then ends).
long TransferQueue::next_item(std::unique_lock<std::mutex>& hold, int site_no) {
  long index;
  long long wait_ms = -1;
  while ((index = take(site_no, &wait_ms)) < 0 && wait_ms >= 0)
    changed_.wait_for(hold, std::chrono::milliseconds(wait_ms));
  if (index < 0) return -1;
  QueueItem& item = items_[static_cast<std::size_t>(index)];
  item.state = queue_next(item.state, QE_TAKEN, item.tries);
  ++item.tries;
  item.reason.clear();
  item.stop_asked = false;
  item.progress = TransferProgress{};
  return index;
}

namespace {

// The bytes the server holds of an upload stopped on its way, when they
// may be its start (transfer_file checks them before it goes on): 0 none.
std::int64_t upload_resume_point(Session& s, const QueueFile& f) {
  if (f.direction != TRANSFER_SEND || !f.resume_upload) return 0;
  struct stat st{};
  std::int64_t held = -1;
  if (stat(path_in(f.local_dir, f.local_name).c_str(), &st) != 0 ||
      ask_remote_size(s, path_in(f.remote_dir, f.remote_name).c_str(), &held) != FTP_OK)
    return 0;
  return held > 0 && held < st.st_size ? held : 0;
}

// Why a transfer that was not done failed: the server's refusal, else what
// the engine told, else a name no local file may have.
std::string failure_reason(const Session& s, const std::string& notice, const QueueFile& f) {
  if (!s.reply_line.empty() && (s.reply_line[0] == '4' || s.reply_line[0] == '5')) return s.reply_line;
  if (!notice.empty()) return notice;
  const std::string refusal = local_name_refusal(f.local_name);
  return refusal.empty() ? msg(M_QUEUE_FAILED_UNSAID) : refusal;
}

}  // namespace

// One file on s: what became of it, and why.
QueueEvent TransferQueue::move_file(Session& s, LaneObserver& observer, std::size_t index, const QueueFile& f,
                                    std::string* why) {
  TransferProgress moved{0, 0, 0, time_now()};
  int done = 0;
  ResumeVerdict restarted = RV_SAME;
  const FtpResult result =
      transfer_file(s, f.direction, f.remote_name.c_str(), f.remote_dir.c_str(), f.local_name.c_str(),
                    f.local_dir.c_str(), f.size, f.time, &moved, 1, &done, upload_resume_point(s, f), &restarted);
  bool stop_asked;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    stop_asked = stopping_ || items_[index].stop_asked;
    observer.set_item(-1);
  }
  if (result == FTP_OK) {
    if (restarted != RV_SAME) *why = restart_note(restarted);
    return QE_DONE;
  }
  if (result == FTP_SKIPPED) {
    *why = msg(M_QUEUE_KEPT);
    return QE_SKIPPED;
  }
  if (stop_asked && result == FTP_ABORTED) {
    *why = msg(M_QUEUE_STOPPED_BY_USER);
    return QE_STOPPED;
  }
  if (!s.connected) {
    *why = msg(M_QUEUE_CONNECTION_LOST);
    return QE_LOST;
  }
  *why = failure_reason(s, observer.notice_text(), f);
  return QE_FAILED;
}

// The tag doubles as the lane's identity in the log: "[Q1]".
void TransferQueue::lane_main(std::size_t tag) {
  LaneObserver observer(*this, tag);
  std::unique_ptr<Session> session;
  int site_no = -1;
  for (;;) {
    long index;
    QueueItem item;
    std::shared_ptr<const Session> login;
    {
      std::unique_lock<std::mutex> hold(lock_);
      if ((index = next_item(hold, site_no)) < 0) break;
      item = items_[static_cast<std::size_t>(index)];
      login = sites_[static_cast<std::size_t>(item.site_no)].login;
      observer.set_item(index);
    }
    use_settings_copy(item.settings);
    if (session != nullptr && (item.site_no != site_no || !session->connected)) {
      close_extra_session(*session);
      session = nullptr;
    }
    site_no = item.site_no;
    if (session == nullptr) {
      session = std::make_unique<Session>();
      session->tag = static_cast<int>(tag);
      session->observer = &observer;
      copy_login(*session, *login);
      const ExtraOpen opened = open_extra_session(*session, item.file.remote_dir.c_str());
      if (opened != EXTRA_OPEN) {
        const std::string why = !session->reply_line.empty() ? session->reply_line : msg(M_QUEUE_NO_LOGIN);
        close_extra_session(*session);
        session = nullptr;
        site_no = -1;
        end_item(static_cast<std::size_t>(index), QE_LOST, why);
        // Too many connections: this one gives way to those already in.
        if (opened == EXTRA_LIMIT) break;
        continue;
      }
    }
    std::string why;
    const QueueEvent event = move_file(*session, observer, static_cast<std::size_t>(index), item.file, &why);
    end_item(static_cast<std::size_t>(index), event, why);
    // A stop gives up what the server still owed: its replies may come
    // late and out of step, so the next file gets a connection of its own.
    if (event == QE_LOST || event == QE_STOPPED) {
      drop_extra_session(*session);
      session = nullptr;
    }
  }
  if (session != nullptr) close_extra_session(*session);
  const std::lock_guard<std::mutex> hold(lock_);
  for (auto& lane : lanes_)
    if (lane->thread.get_id() == std::this_thread::get_id()) lane->ended = true;
  log_changed_ = true;
}

void TransferQueue::end_item(std::size_t index, QueueEvent event, const std::string& reason) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    QueueItem& item = items_[index];
    item.state = queue_next(item.state, event, item.tries);
    item.reason = reason;
    item.rate = 0;
    if (item.state == QS_WAITING) {
      item.not_before_ms = monotonic_ms() + back_off_ms(item.tries);
    } else {
      const QueueFile& f = item.file;
      ended_.push_back(QueueEnded{index, item.state, item.batch, f.direction, f.local_dir,
                                  f.direction == TRANSFER_SEND ? f.local_name : path_in(f.remote_dir, f.remote_name),
                                  reason});
    }
  }
  changed_.notify_all();
}

std::size_t TransferQueue::index_of_row(std::size_t row) const {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < items_.size(); i++) {
    if (!shown(items_[i])) continue;
    if (seen++ == row) return i;
  }
  return items_.size();
}

bool TransferQueue::remove(std::size_t row) {
  const std::lock_guard<std::mutex> hold(lock_);
  const std::size_t i = index_of_row(row);
  if (i >= items_.size()) return false;
  const QueueState was = items_[i].state;
  items_[i].state = queue_next(was, QE_REMOVE, items_[i].tries);
  return items_[i].state != was;
}

bool TransferQueue::retry(std::size_t row) {
  bool moved;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    const std::size_t i = index_of_row(row);
    if (i >= items_.size()) return false;
    QueueItem& item = items_[i];
    const QueueState was = item.state;
    item.state = queue_next(was, QE_RETRY, item.tries);
    moved = item.state != was;
    if (moved) {
      // A retry by hand starts the count again; the part already there is resumed.
      item.tries = 0;
      item.not_before_ms = 0;
      item.reason.clear();
      item.file.resume_upload = item.file.direction == TRANSFER_SEND;
    }
  }
  changed_.notify_all();
  return moved;
}

bool TransferQueue::stop(std::size_t row) {
  const std::lock_guard<std::mutex> hold(lock_);
  const std::size_t i = index_of_row(row);
  if (i >= items_.size() || items_[i].state != QS_RUNNING) return false;
  items_[i].stop_asked = true;
  return true;
}

void TransferQueue::set_paused(bool paused) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    paused_ = paused;
  }
  changed_.notify_all();
}

bool TransferQueue::paused() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return paused_;
}

void TransferQueue::stop_all() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (;;) {
    std::unique_ptr<Lane> lane;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      if (lanes_.empty()) break;
      lane = std::move(lanes_.back());
      lanes_.pop_back();
    }
    // One that met a fatal end waits for the program to end: it is let go.
    if (lane->in_fatal)
      lane->thread.detach();
    else
      lane->thread.join();
  }
  const std::lock_guard<std::mutex> hold(lock_);
  stopping_ = false;
}

void TransferQueue::clear() {
  stop_all();
  const std::lock_guard<std::mutex> hold(lock_);
  items_.clear();
  ended_.clear();
}

std::vector<QueueEnded> TransferQueue::take_ended() {
  const std::lock_guard<std::mutex> hold(lock_);
  std::vector<QueueEnded> taken;
  taken.swap(ended_);
  return taken;
}

bool TransferQueue::take_log_changed() {
  const std::lock_guard<std::mutex> hold(lock_);
  const bool changed = log_changed_;
  log_changed_ = false;
  return changed;
}

std::string TransferQueue::take_fatal() {
  const std::lock_guard<std::mutex> hold(lock_);
  std::string text;
  text.swap(fatal_);
  return text;
}

QueueSummary TransferQueue::summary() const {
  QueueSummary sum;
  const std::lock_guard<std::mutex> hold(lock_);
  for (const QueueItem& item : items_) {
    switch (item.state) {
      case QS_RUNNING:
        ++sum.running;
        sum.rate += item.rate;
        break;
      case QS_WAITING: ++sum.waiting; break;
      case QS_DONE: ++sum.done; break;
      case QS_FAILED: ++sum.failed; break;
      case QS_SKIPPED: ++sum.skipped; break;
      case QS_STOPPED: ++sum.stopped; break;
      case QS_REMOVED: break;
    }
  }
  return sum;
}

std::size_t TransferQueue::rows() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return static_cast<std::size_t>(std::count_if(items_.begin(), items_.end(), shown));
}

std::vector<QueueItem> TransferQueue::items(std::size_t first, std::size_t count) const {
  std::vector<QueueItem> rows;
  const std::lock_guard<std::mutex> hold(lock_);
  std::size_t row = 0;
  for (const QueueItem& item : items_) {
    if (!shown(item)) continue;
    if (row++ < first) continue;
    if (rows.size() == count) break;
    rows.push_back(item);
  }
  return rows;
}

SavedQueue TransferQueue::unfinished() const {
  SavedQueue saved;
  const std::lock_guard<std::mutex> hold(lock_);
  std::vector<int> site_of(sites_.size(), -1);
  for (const QueueItem& item : items_) {
    if (item.state == QS_DONE || item.state == QS_SKIPPED || item.state == QS_REMOVED) continue;
    int& site_no = site_of[static_cast<std::size_t>(item.site_no)];
    if (site_no < 0) {
      site_no = static_cast<int>(saved.sites.size());
      saved.sites.push_back(sites_[static_cast<std::size_t>(item.site_no)].key);
    }
    const QueueFile& f = item.file;
    saved.items.push_back(SavedItem{site_no, f.direction == TRANSFER_SEND ? 1 : 0, f.remote_dir, f.remote_name,
                                    f.local_dir, f.local_name, f.size,
                                    static_cast<std::int64_t>(listed_time(f.time))});
  }
  return saved;
}

int TransferQueue::connections() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return static_cast<int>(lanes_.size());
}

TransferQueue& transfer_queue() {
  // Never destroyed: a connection may still be on its way out when the
  // program ends, and exit paths stop the queue first.
  static TransferQueue* queue = new TransferQueue;
  return *queue;
}
