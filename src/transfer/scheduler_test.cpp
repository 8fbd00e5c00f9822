/*
 * Drives Scheduler through scripted batches. Each Script builds a fresh scheduler with its file
 * and worker counts, replays its steps through run and compares every answer, then the final
 * finished() and waiting() values. A second test checks that retried turns true only for a file
 * once given back, and stays false for an index out of range.
 */
#include "transfer/scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One step of a script: what happens, to which worker, and what the
// scheduler answers (a file for take, 1/0 for give_back and skip_asked).
// SKIP names a file, not a worker: the one the screen shows.
enum Op { TAKE, FINISH, GIVE_BACK, RETIRE, SKIP, SKIP_ASKED, HALT };
struct Step {
  Op op;
  int worker;
  int answer;
};

// Operations without a result return 0, so their steps must carry answer 0 to pass.
int run(Scheduler& s, const Step& step) {
  switch (step.op) {
    case TAKE: return s.take(step.worker);
    case FINISH: s.finish(step.worker); return 0;
    case GIVE_BACK: return s.give_back(step.worker) ? 1 : 0;
    case RETIRE: s.retire(step.worker); return 0;
    case SKIP: s.skip_file(step.worker); return 0;
    case SKIP_ASKED: return s.skip_asked(step.worker) ? 1 : 0;
    case HALT: s.halt(); return 0;
  }
  return 0;
}

struct Script {
  const char* name;
  int files, workers;
  std::vector<Step> steps;
  // The expected finished() after the last step; waiting below is the expected waiting() count.
  bool finished;
  int waiting;
};

}  // namespace

TEST(Scheduler, ScriptsOfABatch) {
  // In "a file dropped three times has ended", the first two give_backs raise tries_ to 1 and 2
  // and answer 1, and each take goes to the other worker. The third finds tries_ at the limit and
  // ends the file, so worker 1's take gets -1. In "a worker out of range", nothing is ever taken,
  // so finished() is false and the one file still waits.
  const Script scripts[] = {
      {"files go out in order, one per worker at a time", 3, 2,
       {{TAKE, 0, 0}, {TAKE, 1, 1}, {TAKE, 0, -1}, {FINISH, 1, 0}, {TAKE, 1, 2},
        {FINISH, 0, 0}, {TAKE, 0, -1}, {FINISH, 1, 0}, {TAKE, 1, -1}},
       true, 0},
      {"a worker refused at login takes nothing, the others take all", 2, 3,
       {{RETIRE, 2, 0}, {TAKE, 2, -1}, {TAKE, 0, 0}, {TAKE, 1, 1}, {FINISH, 0, 0}, {FINISH, 1, 0}},
       true, 0},
      {"a dropped file goes to another worker, not back to the one that dropped it", 2, 2,
       {{TAKE, 0, 0}, {TAKE, 1, 1}, {GIVE_BACK, 0, 1}, {TAKE, 0, -1}, {FINISH, 1, 0},
        {TAKE, 1, 0}, {FINISH, 1, 0}},
       true, 0},
      {"a file dropped three times has ended", 1, 2,
       {{TAKE, 0, 0}, {GIVE_BACK, 0, 1}, {TAKE, 1, 0}, {GIVE_BACK, 1, 1}, {TAKE, 0, 0},
        {GIVE_BACK, 0, 0}, {TAKE, 1, -1}},
       true, 0},
      {"the last worker left retries what it dropped itself", 1, 2,
       {{TAKE, 0, 0}, {RETIRE, 1, 0}, {GIVE_BACK, 0, 1}, {TAKE, 0, 0}, {FINISH, 0, 0}},
       true, 0},
      {"a worker lost mid-file gives its file back", 2, 2,
       {{TAKE, 0, 0}, {TAKE, 1, 1}, {RETIRE, 0, 0}, {FINISH, 1, 0}, {TAKE, 1, 0},
        {FINISH, 1, 0}},
       true, 0},
      {"skip asks the worker running the file shown, once, and no other", 3, 3,
       {{TAKE, 0, 0}, {TAKE, 1, 1}, {SKIP, 0, 0}, {SKIP_ASKED, 0, 1}, {SKIP_ASKED, 0, 0},
        {SKIP_ASKED, 1, 0}, {SKIP_ASKED, 2, 0}, {FINISH, 0, 0}, {TAKE, 0, 2},
        {SKIP_ASKED, 0, 0}, {FINISH, 0, 0}, {FINISH, 1, 0}},
       true, 0},
      {"skip of a file a later worker runs asks that one, not the first", 3, 3,
       {{TAKE, 0, 0}, {TAKE, 2, 1}, {SKIP, 1, 0}, {SKIP_ASKED, 0, 0}, {SKIP_ASKED, 1, 0},
        {SKIP_ASKED, 2, 1}, {FINISH, 0, 0}, {FINISH, 2, 0}, {TAKE, 0, 2}, {FINISH, 0, 0}},
       true, 0},
      {"skip of a file not running (not yet, or ended) asks nobody", 2, 1,
       {{SKIP, 0, 0}, {TAKE, 0, 0}, {SKIP_ASKED, 0, 0}, {FINISH, 0, 0}, {SKIP, 0, 0}, {TAKE, 0, 1},
        {SKIP_ASKED, 0, 0}, {FINISH, 0, 0}},
       true, 0},
      {"halt hands out nothing more; files in flight keep running", 4, 2,
       {{TAKE, 0, 0}, {TAKE, 1, 1}, {HALT, 0, 0}, {FINISH, 0, 0}, {TAKE, 0, -1}},
       false, 2},
      {"a file given back after a halt is not tried again", 2, 1,
       {{TAKE, 0, 0}, {HALT, 0, 0}, {GIVE_BACK, 0, 0}},
       true, 1},
      {"every worker gone: the batch ends with files waiting", 3, 2,
       {{TAKE, 0, 0}, {RETIRE, 1, 0}, {FINISH, 0, 0}, {RETIRE, 0, 0}, {TAKE, 0, -1}},
       true, 2},
      {"a worker out of range is given nothing", 1, 1,
       {{TAKE, 5, -1}, {TAKE, -1, -1}, {GIVE_BACK, 3, 0}, {SKIP_ASKED, 9, 0}},
       false, 1},
  };
  for (const Script& script : scripts) {
    // A fresh Scheduler for each script keeps state from carrying over between scripts, and the
    // step index in the message points at the failing step.
    Scheduler s(script.files, script.workers);
    for (std::size_t i = 0; i < script.steps.size(); i++)
      EXPECT_EQ(run(s, script.steps[i]), script.steps[i].answer) << script.name << ", step " << i;
    // After a halt, finished() stays false while a file still runs: in the halt script file 1 runs
    // on and two files wait.
    EXPECT_EQ(s.finished(), script.finished) << script.name;
    EXPECT_EQ(s.waiting(), script.waiting) << script.name;
  }
}

TEST(Scheduler, RetriedFilesAreResumed) {
  Scheduler s(2, 2);
  EXPECT_EQ(s.take(0), 0);
  EXPECT_FALSE(s.retried(0));
  // give_back counts a try, which is what retried reads; file 7 lies beyond the two files and
  // reads false.
  EXPECT_TRUE(s.give_back(0));
  EXPECT_TRUE(s.retried(0));
  EXPECT_FALSE(s.retried(1));
  EXPECT_FALSE(s.retried(7));
}
