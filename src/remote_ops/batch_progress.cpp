// The shared parts of every batch: progress, per-file outcomes, the ending.
#include "remote_ops/batch_progress.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/messages.h"
#include "config/settings.h"
#include "core/app.h"
#include "ftp/cc_log.h"
#include "ftp/server_dir.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "panels/transfer_screen.h"
#include "remote_ops/remote_context.h"
#include "term/keys.h"
#include "term/layers.h"
#include "term/screen.h"
#include "term/text_width.h"
#include "transfer/file_transfer.h"
#include "transfer/local_name.h"
#include "ui/bell.h"
#include "ui/dialog.h"
#include "util/paths.h"
#include "util/text.h"

namespace {

// What one file's result means for the log, its mark and the batch.
struct OutcomeRule {
  FtpResult result;
  MessageId message;   // logged with the file's name; M_NONE for a done file
  bool unmark_marked;  // MARKED_BATCH clears the mark
  bool unmark_tree;    // TREE_BATCH clears the mark
  bool ends_batch;
};

constexpr MessageId M_NONE = static_cast<MessageId>(-1);
constexpr OutcomeRule OUTCOME_RULES[] = {
    {FTP_OK, M_NONE, true, true, false},
    {FTP_SKIPPED, M_RESP_TRANSFER_SKIPPED, false, true, false},
    {FTP_ABORTED, M_RESP_TRANSFER_CANCELLED, false, false, true},
    // The queue logs it when it ends there.
    {FTP_QUEUED, M_NONE, true, true, false},
};
// Every other result: the file failed.
constexpr OutcomeRule FAILED_RULE = {FTP_FAILED, M_RESP_TRANSFER_ERROR, false, false, false};

const OutcomeRule& outcome_rule(FtpResult result) {
  for (const OutcomeRule& rule : OUTCOME_RULES)
    if (rule.result == result) return rule;
  return FAILED_RULE;
}

// One kind of the tally in words: "1 file done", "2 files done".
void append_count(std::string& text, int n, MessageId one, MessageId many) {
  if (!text.empty()) text += ", ";
  text += count_text(many, one, n);
}

}  // namespace

void BatchTally::count(FtpResult result) {
  if (result == FTP_OK)
    ++done;
  else if (result == FTP_SKIPPED)
    ++skipped;
  else if (result == FTP_ABORTED)
    ++stopped;
  else if (result == FTP_QUEUED)
    ++queued;
  else
    ++failed;
}

int BatchTally::untried() const {
  const int tried = done + failed + skipped + stopped + queued;
  return files > tried ? files - tried : 0;
}

std::string tally_text(const BatchTally& tally) {
  std::string text;
  append_count(text, tally.done, M_TALLY_DONE1, M_TALLY_DONE);
  if (tally.failed) append_count(text, tally.failed, M_TALLY_FAILED1, M_TALLY_FAILED);
  if (tally.skipped) append_count(text, tally.skipped, M_TALLY_SKIPPED1, M_TALLY_SKIPPED);
  if (tally.stopped) append_count(text, tally.stopped, M_TALLY_STOPPED1, M_TALLY_STOPPED);
  if (tally.queued) append_count(text, tally.queued, M_TALLY_QUEUED1, M_TALLY_QUEUED);
  if (tally.untried()) append_count(text, tally.untried(), M_TALLY_UNTRIED1, M_TALLY_UNTRIED);
  if (tally.dirs_failed) append_count(text, tally.dirs_failed, M_TALLY_DIR_FAILED1, M_TALLY_DIR_FAILED);
  return text;
}

std::string tally_end_line(const BatchTally& tally) {
  if (tally.complete()) return msg(M_TRANSFER_COMPLETED);
  char line[512];
  std::snprintf(line, sizeof line, msg(tally.stopped ? M_TRANSFER_STOPPED : M_TRANSFER_INCOMPLETE),
                tally_text(tally).c_str());
  return line;
}

Batch::Batch(std::uint64_t total, int files) {
  // The rate shown and logged for this batch is its own, never an older one's.
  site.transfer_rate = 0;
  progress_.expected = total;
  progress_.start = time_now();
  tally_.files = files;
}

FtpResult Batch::transfer(int direction, const char* remote_name, const char* remote_dir,
                          const char* local_name, const char* local_dir, std::int64_t size,
                          const std::tm& time, std::int64_t resume_at) {
  // A question before the first file (an upload's existing remote file) is
  // the user's time, not the transfer's: the rate counts from here.
  if (progress_.transferred == 0 && progress_.resumed == 0) progress_.start = time_now();
  if (!first_to(transfer_target(direction, remote_dir, remote_name, local_dir, local_name))) {
    note(direction == TRANSFER_SEND ? local_name : remote_name, msg(M_NOTE_SAME_TARGET));
    tally_.count(FTP_SKIPPED);
    return FTP_SKIPPED;
  }
  note_refused_name(local_name);
  ResumeVerdict restarted = RV_SAME;
  const FtpResult result = transfer_file(site, direction, remote_name, remote_dir, local_name, local_dir, size,
                                         time, &progress_, tally_.files, &done_, resume_at, &restarted);
  note_restart(remote_dir, remote_name, restarted);
  tally_.count(result);
  return result;
}

std::string transfer_target(int direction, const std::string& remote_dir, const std::string& remote_name,
                            const std::string& local_dir, const std::string& local_name) {
  const bool up = direction == TRANSFER_SEND;
  std::string path = up ? remote_dir : local_dir;
  path_join(path, up ? remote_name : local_name);
  return path;
}

void Batch::note(const std::string& name, const std::string& reason) {
  if (noted_.insert({name, reason}).second) tally_.notes.push_back({name, reason});
}

void Batch::note_restart(const char* remote_dir, const char* remote_name, ResumeVerdict verdict) {
  if (verdict == RV_SAME) return;
  std::string path = remote_name[0] == '/' ? std::string() : std::string(remote_dir);
  path_join(path, remote_name);
  note(path, restart_note(verdict));
}

void Batch::note_refused_name(const char* local_name) {
  const std::string refusal = local_name_refusal(local_name);
  if (!refusal.empty()) note(escaped(local_name), refusal);
}

void Batch::note_cut_names(const RemoteDir& dir) {
  for (int i = 0; i < entries_held(dir); i++)
    if (dir.entries[i].flags & FE_NAME_CUT) {
      std::string path = dir.path;
      path_join(path, dir.entries[i].name);
      note(escaped(path.c_str()), msg(M_NAME_CUT_REFUSED));
    }
}

bool refuse_cut_name(const FileEntry* entry) {
  if (entry == nullptr || !(entry->flags & FE_NAME_CUT)) return false;
  message_box(MB_ERROR, msg(M_END_NOTE), escaped(entry->name).c_str(), msg(M_NAME_CUT_REFUSED));
  return true;
}

void log_outcome(FtpResult result, const char* name) {
  const OutcomeRule& rule = outcome_rule(result);
  if (rule.message != M_NONE) cc_log(site, msg(rule.message), name);
}

int file_outcome(BatchKind kind, FtpResult result, FileEntry& entry, const char* name) {
  const OutcomeRule& rule = outcome_rule(result);
  log_outcome(result, name);
  if (kind == MARKED_BATCH ? rule.unmark_marked : rule.unmark_tree) entry.flags &= ~FE_MARKED;
  return rule.ends_batch ? 1 : 0;
}

bool enter_remote_dir(const char* path) {
  int code = 0;
  return ChangeServerDir(site, &code, path) == FTP_OK && code == 2;
}

BatchTally end_batch(const Batch& batch) {
  flush_transfer_status();
  show_site_status();
  cc_log(site, msg(M_RESP_TRANSFER_DONE), static_cast<unsigned long>(site.transfer_rate));
  for (const FileNote& note : batch.notes())
    cc_log(site, msg(M_RESP_FILE_NOTE), note.name.c_str(), note.reason.c_str());
  const BatchTally& tally = batch.tally();
  if (!tally.complete()) cc_log(site, msg(M_RESP_TRANSFER_INCOMPLETE), tally_text(tally).c_str());
  return tally;
}

std::vector<std::string> wrap_words(const std::string& text, int width) {
  const std::string indent = !text.empty() && text[0] == ' ' ? " " : "";
  const int room = std::max(1, width - static_cast<int>(indent.size()));
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    std::string word = text.substr(at, end - at);
    at = end;
    if (text_columns(word) > room) word = fit_columns(word, room);
    if (!line.empty() && text_columns(line) + 1 + text_columns(word) > room) {
      lines.push_back(indent + line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty() || lines.empty()) lines.push_back(indent + line);
  return lines;
}

EndScreen end_screen(const std::vector<FileNote>& notes, const std::string& end_line, int rows, int width) {
  EndScreen screen;
  screen.end = wrap_words(end_line, width);
  const std::size_t room = static_cast<std::size_t>(std::max(0, rows));
  // The key hint ends the line: what does not fit goes from the top.
  if (screen.end.size() > room) screen.end.erase(screen.end.begin(), screen.end.end() - static_cast<long>(room));
  const int left = static_cast<int>(room - screen.end.size());
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < notes.size() && static_cast<int>(i) < left; i++) {
    char text[1024];
    std::snprintf(text, sizeof text, msg(M_END_NOTE), notes[i].name.c_str(), notes[i].reason.c_str());
    lines.push_back(text);
  }
  // Only the count of those past the room matters for the last row.
  lines.resize(notes.size());
  screen.notes = fit_lines(lines, left, width);
  return screen;
}

namespace {

// A row blank from edge to edge, then text.
void put_row(const std::string& text, int row) {
  const std::string line = fit_columns(text, screen_cols);
  put_text(line.data(), static_cast<int>(line.size()), row, 0);
}

// From the first free row of the transfer screen (the key help of the
// running transfer and the connections' lines go) to the bottom; on any
// other view the rows it needs, at most the lower half.
void draw_end_screen(const BatchTally& tally, const std::string& text) {
  const int free_row = transfer_free_row();
  int top = std::clamp(free_row >= 0 ? free_row : screen_rows / 2, 0, screen_rows - 1);
  const EndScreen screen = end_screen(tally.notes, text, screen_rows - top, screen_cols);
  if (free_row < 0) top = screen_rows - static_cast<int>(screen.notes.size() + screen.end.size());
  for (int row = top; row < screen_rows; row++) put_row("", row);
  int row = top;
  for (const std::string& line : screen.notes) put_row(line, row++);
  row = screen_rows - static_cast<int>(screen.end.size());
  for (const std::string& line : screen.end) put_row(line, row++);
}

}  // namespace

void announce_transfer_end(const BatchTally& tally) {
  // The queue goes on with it: the panel comes back at once, and the queue
  // rings for what fails there.
  if (tally.queued > 0) return;
  if (settings.transfer_bell) ring_bell(tally.failed || tally.dirs_failed ? 4 : 2);
  if (!settings.transfer_pause) return;
  const std::string text = tally_end_line(tally);
  // At the bottom, wherever a resize puts it, until a key is pressed; whole
  // rows, so that nothing of the frame or of the running transfer's key
  // help stays.
  auto draw = [&tally, &text] { draw_end_screen(tally, text); };
  draw();
  screen_update();
  ScreenLayer layer(draw);
  get_key();
}
