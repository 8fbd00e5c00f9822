// The certificate questions and the always-trusted store.
#include "ftp/cert_check.h"

#include <string>

#include "config/messages.h"
#include "core/app.h"
#include "ftp/cc_log.h"
#include "ftp/known_certs.h"
#include "ftp/site.h"
#include "ftp/tls.h"
#include "ui/dialog.h"
#include "util/paths.h"

namespace {

enum Answer { ANSWER_REFUSE = 0, ANSWER_ONCE = 1, ANSWER_ALWAYS = 2 };

std::string store_path() {
  std::string path = user_dir;
  path_join(path, "known_certs");
  return path;
}

int ask(const CertificateInfo& info, bool changed) {
  const std::string where = site.host + ":" + std::to_string(site.port);
  // The fingerprint is wider than a screen: shown in two halves.
  // The fingerprint is "XX:" per byte but the last: cut at the middle colon.
  const size_t bytes = (info.fingerprint.size() + 1) / 3;
  const size_t cut = bytes >= 2 ? bytes / 2 * 3 - 1 : info.fingerprint.size();
  const std::string first = info.fingerprint.substr(0, cut);
  const std::string second = cut < info.fingerprint.size() ? info.fingerprint.substr(cut + 1) : "";
  // A changed certificate offers Refuse first, so that Enter never lets it in.
  static constexpr int kNew[] = {ANSWER_REFUSE, ANSWER_ONCE, ANSWER_ALWAYS, ANSWER_REFUSE};
  static constexpr int kChanged[] = {ANSWER_REFUSE, ANSWER_REFUSE, ANSWER_ONCE, ANSWER_ALWAYS};
  const MessageId text = changed ? M_TLS_CERT_CHANGED : M_TLS_CERT_UNVERIFIED;
  const MessageId buttons = changed ? M_TLS_CERT_CHANGED_BUTTONS : M_TLS_CERT_BUTTONS;
  const int chosen = ask_box(changed ? MB_ERROR : MB_YESNO, msg(text), msg(buttons), where.c_str(),
                             info.problem.c_str(), info.subject.c_str(), info.issuer.c_str(),
                             info.not_before.c_str(), info.not_after.c_str(), first.c_str(),
                             second.c_str());
  if (chosen < 0 || chosen > 3) return ANSWER_REFUSE;
  return changed ? kChanged[chosen] : kNew[chosen];
}

void remember(const std::string& fingerprint) {
  const std::string path = store_path();
  const std::string contents = known_cert_put(read_known_certs(path), site.host, site.port, fingerprint);
  if (!write_known_certs(path, contents)) cc_log(msg(M_RESP_KNOWN_CERTS_UNWRITABLE), path.c_str());
}

}  // namespace

bool accept_certificate(ssl_st* tls) {
  const CertificateInfo info = certificate_info(tls);
  if (info.verified) return true;
  const std::string stored = known_cert_find(read_known_certs(store_path()), site.host, site.port);
  if (!stored.empty() && stored == info.fingerprint) return true;
  int answer = ANSWER_REFUSE;
  if (interactive) answer = ask(info, !stored.empty());
  if (answer == ANSWER_ALWAYS) remember(info.fingerprint);
  if (answer == ANSWER_REFUSE) cc_log("%s", msg(M_RESP_TLS_CERT_REFUSED));
  return answer != ANSWER_REFUSE;
}
