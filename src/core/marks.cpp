// The logoff question.
#include "core/marks.h"

#include "config/messages.h"
#include "ftp/site.h"
#include "ui/dialog.h"

int confirm_logoff() {
  if (!site.connected) return 1;
  MarkedCount marked = count_marked(0);
  if (marked.files > 0)
    return message_box(MB_YESNO, msg(M_LOGOFF_MARKED), marked.files, marked.dirs,
                       static_cast<unsigned long long>(marked.bytes));
  return message_box(MB_YESNO, msg(M_REALLY_LOGOFF), site.host.c_str());
}
