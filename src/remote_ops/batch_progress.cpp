// The shared parts of every batch: progress, per-file outcomes, the ending.
#include "remote_ops/batch_progress.h"

#include <cstring>
#include <string>

#include "config/messages.h"
#include "config/settings.h"
#include "core/app.h"
#include "ftp/cc_log.h"
#include "ftp/server_dir.h"
#include "ftp/site.h"
#include "remote_ops/remote_context.h"
#include "term/keys.h"
#include "term/layers.h"
#include "term/screen.h"
#include "term/text_width.h"
#include "transfer/file_transfer.h"
#include "ui/bell.h"

namespace {

// What one file's result means for the log, its mark and the batch.
struct OutcomeRule {
  int result;
  MessageId message;   // logged with the file's name; M_NONE for a done file
  bool unmark_marked;  // MARKED_BATCH clears the mark
  bool unmark_tree;    // TREE_BATCH clears the mark
  bool ends_batch;
};

constexpr MessageId M_NONE = static_cast<MessageId>(-1);
constexpr OutcomeRule OUTCOME_RULES[] = {
    {FTP_OK, M_NONE, true, true, false},
    {FTP_REFUSED, M_RESP_TRANSFER_SKIPPED, false, true, false},
    {FTP_ABORTED, M_RESP_TRANSFER_CANCELLED, false, false, true},
};
// Every other result: the file failed.
constexpr OutcomeRule FAILED_RULE = {-1, M_RESP_TRANSFER_ERROR, false, false, false};

const OutcomeRule& outcome_rule(int result) {
  for (const OutcomeRule& rule : OUTCOME_RULES)
    if (rule.result == result) return rule;
  return FAILED_RULE;
}

}  // namespace

Batch::Batch(std::uint64_t total, int files) : files_(files) {
  progress_.expected = total;
  progress_.start = time_now();
}

int Batch::transfer(int direction, const char* remote_name, const char* remote_dir,
                    const char* local_name, const char* local_dir, std::int64_t size,
                    const std::tm& time) {
  return transfer_file(direction, remote_name, remote_dir, local_name, local_dir, size, time,
                       &progress_, files_, &done_);
}

void log_outcome(int result, const char* name) {
  const OutcomeRule& rule = outcome_rule(result);
  if (rule.message != M_NONE) cc_log(msg(rule.message), name);
}

int file_outcome(BatchKind kind, int result, FileEntry& entry, const char* name) {
  const OutcomeRule& rule = outcome_rule(result);
  log_outcome(result, name);
  if (kind == MARKED_BATCH ? rule.unmark_marked : rule.unmark_tree) entry.flags &= ~FE_MARKED;
  return rule.ends_batch ? 1 : 0;
}

bool enter_remote_dir(const char* path) {
  int code = 0;
  return ChangeServerDir(&code, path) == FTP_OK && code == 2;
}

void end_batch() {
  show_site_status();
  cc_log(msg(M_RESP_TRANSFER_DONE), static_cast<unsigned long>(site.transfer_rate));
}

void announce_transfer_end() {
  if (settings.transfer_bell) ring_bell(2);
  if (!settings.transfer_pause) return;
  const char* text = msg(M_TRANSFER_COMPLETED);
  // On the bottom line, wherever a resize puts it, until a key is pressed;
  // the whole line, so that no piece of the frame under it stays.
  auto draw = [text] {
    const std::string line = fit_columns(text, screen_cols);
    put_text(line.data(), static_cast<int>(line.size()), screen_rows - 1, 0);
  };
  draw();
  screen_update();
  ScreenLayer layer(draw);
  get_key();
}
