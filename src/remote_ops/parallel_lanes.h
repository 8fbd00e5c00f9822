// The connections of one parallel batch, each on a thread of its own (the
// browsing session's too), while the main thread reads the keys, asks the
// user what the connections need asked, and draws.
#pragma once
#include <memory>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "ftp/session.h"
#include "ftp/session_pool.h"
#include "remote_ops/parallel_batch.h"
#include "remote_ops/parallel_state.h"

class ParallelLanes {
 public:
  ParallelLanes(Batch& batch, int direction, const char* remote_dir,
                const std::vector<ParallelFile>& files, const FileEnded& ended, int lanes, bool queue_allowed);
  ~ParallelLanes();
  void run();
  int lanes_opened() const { return opened_; }
  int limited() const { return shared_.limited; }
  // What every connection of the batch learned of the server (once they
  // are done).
  SiteKnowledge learned() const;
  // On the main thread, often: the lines other connections logged, their
  // questions, the keys, the files that ended and the screen.
  void service();
  ParallelShared& shared() { return shared_; }
  // The files sent to the transfer queue by B (stopped on their way or
  // never started), in the order they were.
  const std::vector<int>& handed() const { return handed_; }

 private:
  struct Extra {
    Session session;
    std::unique_ptr<LaneObserver> observer;
    std::thread thread;
  };
  void start_extras();
  void browsing_lane();
  void extra_lane(int lane);
  void take_files(int lane, Session& s);
  // After one file of lane: whether lane goes on.
  bool end_file(int lane, Session& s, FtpResult result, const TransferProgress& part, int done);
  FtpResult run_file(Session& s, int file, TransferProgress* part, int* done);
  void run_tasks();
  void apply_ended();
  // After B: the files no connection took go to the queue too.
  void hand_untaken();
  bool queue_room();
  void read_keys();
  void draw();
  void draw_final();
  TransferReport aggregate(std::vector<std::string>* lines);

  Batch& batch_;
  const int direction_;
  const std::string remote_dir_;
  const std::vector<ParallelFile>& files_;
  const FileEnded& ended_;
  const double start_;
  ParallelShared shared_;
  std::vector<std::unique_ptr<Extra>> extras_;  // lane i + 1
  int opened_ = 1;
  const bool queue_allowed_;  // B may send the batch to the queue
  // What the extra connections read: the settings when the batch began.
  const std::shared_ptr<const Settings> settings_;
  std::vector<int> handed_;
};
