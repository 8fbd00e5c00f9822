// The logoff question.
#include "core/marks.h"

#include "config/messages.h"
#include "ftp/session.h"
#include "panels/browsing_session.h"
#include "ui/dialog.h"

// When files are marked anywhere in the cache, the question names the file and directory counts
// and the total bytes; otherwise it names only the host.
int confirm_logoff() {
  if (!site.connected) return 1;
  MarkedCount marked = count_marked(0);
  if (marked.files > 0)
    return message_box(MB_YESNO, msg(M_LOGOFF_MARKED), count_text(M_N_FILES, M_N_FILES1, marked.files).c_str(), count_text(M_N_DIRS, M_N_DIRS1, marked.dirs).c_str(),
                       static_cast<unsigned long long>(marked.bytes));
  return message_box(MB_YESNO, msg(M_REALLY_LOGOFF), site.host.c_str());
}
